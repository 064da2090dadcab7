#include "run.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>

#include "config_reader.h"
#include "line_reader.h"
#include "record_loop.h"
#include "row_writer.h"
#include "tabwerk_state.h"

namespace tabwerk {
namespace {

void say(const char* text) {
    std::fputs(text, stdout);
    std::fflush(stdout);
}

void say(const char* pattern, const char* name) {
    std::printf(pattern, name);
    std::fflush(stdout);
}

void say(const char* pattern, int n) {
    std::printf(pattern, n);
    std::fflush(stdout);
}

struct FileId {
    bool known = false;
    dev_t dev{};
    ino_t ino{};
};

FileId id_of(std::FILE* f) {
    struct stat st {};
    FileId id;
    if (fstat(fileno(f), &st) == 0) id = {true, st.st_dev, st.st_ino};
    return id;
}

bool is_same(const struct stat& st, const FileId& id) { return id.known && st.st_dev == id.dev && st.st_ino == id.ino; }

}  // namespace

int run(int argc, char** argv) {
    int separator = 44;
    if (argc < 2) {
        say("Benutzung:\ntabwerk <rohdatei> [configdatei] [zieldatei]\n");
        return -1;
    }
    tzset();
    const char* const raw_path = argv[1];
    const std::string config_path = argc > 2 ? argv[2] : "config.txt";

    std::FILE* config = std::fopen(config_path.c_str(), "r");
    if (config == nullptr) {
        say("Configdatei %s nicht gefunden!\n", config_path.c_str());
        return -1;
    }
    const FileId config_id = id_of(config);
    ConfigCounts counts;
    {
        LineReader in(config, std::size_t{1} << 16);
        counts = read_config(in, separator);
    }
    std::fclose(config);
    if (!counts.read_ok) {
        say("Lesefehler in %s!\n", config_path.c_str());
        return -1;
    }
    say("%d Spalten\n", counts.counted);
    say(" %d gelesene Spalten\n", counts.stored);
    print_listing(stdout);
    say("Beginne mit konvertieren...\n");

    const bool have_status = stat(raw_path, &src_stat) == 0;
    std::FILE* raw = std::fopen(raw_path, "r");
    if (raw == nullptr) {
        say("Eingabedatei %s konnte nicht ge\xF6" "ffnet werden!\n", raw_path);
        return -1;
    }
    if (!have_status) fstat(fileno(raw), &src_stat);
    const FileId raw_id = id_of(raw);
    // A file smaller than the usual block is read in one block of its size.
    std::size_t block = std::size_t{1} << 20;
    if (S_ISREG(src_stat.st_mode) && src_stat.st_size >= 0 && static_cast<std::uintmax_t>(src_stat.st_size) < block)
        block = std::max<std::size_t>(4096, static_cast<std::size_t>(src_stat.st_size) + 1);
    LineReader in(raw, block);
    if (!in.prime()) {
        std::fclose(raw);
        say("Lesefehler in %s!\n", raw_path);
        return -1;
    }

    const std::string output_path = argc > 3 ? argv[3] : "temp.csv";
    struct stat out_st {};
    if (stat(output_path.c_str(), &out_st) == 0 && (is_same(out_st, raw_id) || is_same(out_st, config_id))) {
        std::fclose(raw);
        say("Zieldatei %s ist zugleich Eingabe- oder Configdatei!\n", output_path.c_str());
        return -1;
    }
    outfile = std::fopen(output_path.c_str(), "w");
    if (outfile == nullptr) {
        std::fclose(raw);
        say("Zieldatei %s konnte nicht angelegt werden!\n", output_path.c_str());
        return -1;
    }

    bool read_ok;
    bool write_ok;
    {
        TableWriter writer(outfile);
        tabelle = &writer;
        writer.header();
        read_ok = record_loop(in, separator);
        write_ok = writer.finish();
        tabelle = nullptr;
    }
    if (std::fclose(outfile) != 0) write_ok = false;
    outfile = nullptr;
    std::fclose(raw);
    feld.clear();
    feld.shrink_to_fit();
    werte.clear();
    werte.shrink_to_fit();
    leer.clear();
    leer.shrink_to_fit();
    if (!read_ok) {
        say("Lesefehler in %s!\n", raw_path);
        return -1;
    }
    if (!write_ok) {
        say("Fehler beim Schreiben von %s!\n", output_path.c_str());
        return -1;
    }

    const struct timespec times[2] = {src_stat.st_mtim, src_stat.st_mtim};
    utimensat(AT_FDCWD, output_path.c_str(), times, 0);
    return 0;
}

}  // namespace tabwerk
