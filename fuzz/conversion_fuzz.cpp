// Fuzz target: the whole conversion, tabwerk's run sequence on real files,
// against the plain reference conversion.
//
// A first byte from 1 to 31 (but tab, LF, FF and CR) chooses a time zone (see fuzz_zones.h) and is
// taken off; otherwise the zone is Europe/Berlin. The rest is split at its
// first form feed (byte 12) into a configuration and a raw data file (no form
// feed: all configuration, empty raw data). Both are written to a private
// temporary folder and converted there. The run must end with 0, print what
// the reference prints and write the table the reference writes, byte for
// byte; the table must also be well formed: the header "Datum;Zeit..."
// (after a byte order mark only with decimal commas) and rows
// "DD.MM.YYYY;hh:mm:ss" with as many cells as the header, each cell empty or
// a number with one decimal after the table's one decimal mark (or inf/nan),
// every line ending in CR LF.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>

#include "config_reader.h"
#include "conversion_state.h"
#include "fuzz_check.h"
#include "line_reader.h"
#include "fuzz_zones.h"
#include "plain_conversion.h"
#include "run.h"

namespace {

struct Workspace {
    std::string dir, config, raw, output, console;

    Workspace() {
        // The table is flushed to the device at the end of every run: in
        // memory (/dev/shm) that costs nothing, on a disk some milliseconds.
        const char* tmp = std::getenv("TMPDIR");
        struct stat shm {};
        const char* base = tmp != nullptr && *tmp != '\0' ? tmp
                           : stat("/dev/shm", &shm) == 0 && S_ISDIR(shm.st_mode) && access("/dev/shm", W_OK) == 0
                               ? "/dev/shm"
                               : "/tmp";
        std::string pattern = std::string(base) + "/tabwerk-fuzz-XXXXXX";
        FUZZ_REQUIRE(mkdtemp(pattern.data()) != nullptr);
        dir = pattern;
        config = dir + "/config.txt";
        raw = dir + "/roh.txt";
        output = dir + "/tabelle.csv";
        console = dir + "/console.txt";
        // What the run prints is kept for the comparison.
        FUZZ_REQUIRE(std::freopen(console.c_str(), "w+b", stdout) != nullptr);
    }
    ~Workspace() {
        std::remove(config.c_str());
        std::remove(raw.c_str());
        std::remove(output.c_str());
        std::remove(console.c_str());
        rmdir(dir.c_str());
    }
};

void write_file(const std::string& path, const char* data, std::size_t n) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    FUZZ_REQUIRE(f != nullptr);
    FUZZ_REQUIRE(std::fwrite(data, 1, n, f) == n);
    FUZZ_REQUIRE(std::fclose(f) == 0);
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    FUZZ_REQUIRE(in.good());
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool digits(const std::string& s, std::size_t at, std::size_t n) {
    for (std::size_t i = at; i < at + n; ++i)
        if (s[i] < '0' || s[i] > '9') return false;
    return true;
}

// "", "inf", "-inf", "nan", "-nan" or [-]digits<mark>digit
bool is_cell(const std::string& c, char mark) {
    if (c.empty() || c == "inf" || c == "-inf" || c == "nan" || c == "-nan") return true;
    const std::size_t from = c[0] == '-' ? 1 : 0;
    return c.size() >= from + 3 && c[c.size() - 2] == mark && digits(c, from, c.size() - from - 2) &&
           digits(c, c.size() - 1, 1);
}

void check_table(std::string table, bool comma) {
    const char mark = comma ? ',' : '.';
    if (comma && table.compare(0, 3, "\xEF\xBB\xBF") == 0) table.erase(0, 3);
    FUZZ_REQUIRE(table.compare(0, 10, "Datum;Zeit") == 0);
    FUZZ_REQUIRE(table.size() >= 12 && table.compare(table.size() - 2, 2, "\r\n") == 0);
    std::size_t cells = 0;
    bool header = true;
    for (std::size_t at = 0; at < table.size();) {
        const std::size_t lf = table.find('\n', at);
        FUZZ_REQUIRE(lf != std::string::npos && lf > at && table[lf - 1] == '\r');
        const std::string line = table.substr(at, lf - 1 - at);
        at = lf + 1;
        if (header) {
            // Names hold neither ';' nor a line end.
            cells = static_cast<std::size_t>(std::count(line.begin(), line.end(), ';'));
            header = false;
            continue;
        }
        FUZZ_REQUIRE(line.size() >= 19 && digits(line, 0, 2) && line[2] == '.' && digits(line, 3, 2) &&
                     line[5] == '.' && digits(line, 6, 4) && line[10] == ';' && digits(line, 11, 2) &&
                     line[13] == ':' && digits(line, 14, 2) && line[16] == ':' && digits(line, 17, 2));
        FUZZ_REQUIRE(static_cast<std::size_t>(std::count(line.begin(), line.end(), ';')) == cells);
        for (std::size_t c = 19; c < line.size();) {
            FUZZ_REQUIRE(line[c] == ';');
            const std::size_t next = std::min(line.find(';', c + 1), line.size());
            FUZZ_REQUIRE(is_cell(line.substr(c + 1, next - c - 1), mark));
            c = next;
        }
    }
}

// Whether tabwerk reads the configuration as one with the decimal comma.
bool decimal_comma(const std::string& path) {
    std::FILE* const f = std::fopen(path.c_str(), "rb");
    FUZZ_REQUIRE(f != nullptr);
    tabwerk::ConversionState c;
    {
        tabwerk::LineReader in(f, std::size_t{1} << 16);
        tabwerk::read_config(in, c);
    }
    std::fclose(f);
    return c.Dezimalzeichen == 44;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const Workspace ws;
    const char* bytes = reinterpret_cast<const char*>(data);
    std::size_t zone = 0;
    if (size > 0 && data[0] >= 1 && data[0] <= 31 && data[0] != '\t' && data[0] != '\n' && data[0] != '\f' &&
        data[0] != '\r') {
        zone = data[0];
        ++bytes;
        --size;
    }
    fuzzutil::use_zone(zone);
    const char* const mark = static_cast<const char*>(std::memchr(bytes, '\f', size));
    const std::size_t config_size = mark != nullptr ? static_cast<std::size_t>(mark - bytes) : size;
    const std::string config(bytes, config_size);
    const std::size_t raw_from = mark != nullptr ? config_size + 1 : size;
    const std::string raw(bytes + raw_from, size - raw_from);
    write_file(ws.config, config.data(), config.size());
    write_file(ws.raw, raw.data(), raw.size());
    std::remove(ws.output.c_str());

    std::string a0 = "tabwerk", a1 = ws.raw, a2 = ws.config, a3 = ws.output;
    char* argv[] = {a0.data(), a1.data(), a2.data(), a3.data(), nullptr};
    std::fflush(stdout);
    FUZZ_REQUIRE(ftruncate(fileno(stdout), 0) == 0);
    std::rewind(stdout);
    fuzzutil::reset_mktime();
    const int status = tabwerk::run(4, argv);
    std::fflush(stdout);
    FUZZ_REQUIRE(status == 0);
    const std::string table = read_file(ws.output);
    check_table(table, decimal_comma(ws.config));

    fuzzutil::reset_mktime();
    const reference::Conversion want = reference::convert(config, raw);
    FUZZ_REQUIRE(read_file(ws.console) == want.console);
    FUZZ_REQUIRE(table == want.table);
    return 0;
}
