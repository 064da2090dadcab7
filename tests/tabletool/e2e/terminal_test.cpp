// What a terminal gets beyond a pipe: the closing counts of a single run,
// the warnings, the progress of a long reading and of a batch call. A pipe
// never sees any of it.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <ostream>
#include <string>
#include <thread>

#include "harness.h"
#include "target_program.h"

namespace e2e {
namespace {

const std::string kConfig = "Kanal;Offset;Faktor;Ausgabe\nMinzeit=60\nA;0;1;1\n";
const std::string kPrelude = prelude(2, 2, listing(1, "A", 0, 1, 1));
const std::string kNoData = "Keine Datenzeile erkannt: Passen Separator und Spalten der Configdatei zur Rohdatei?\n";

#define SKIP_UNDER_WINE() \
    if (testsupport::target_windows()) GTEST_SKIP() << "a terminal under wine is a console of wine's drawing"

struct CountCase {
    const char* name;
    std::string raw;
    std::string after;  // what follows the start message on a terminal
};

void PrintTo(const CountCase& c, std::ostream* os) { *os << c.name; }

class ClosingLine : public ::testing::TestWithParam<CountCase> {};

TEST_P(ClosingLine, CountsRowsAndSkippedLinesOnTerminalOnly) {
    SKIP_UNDER_WINE();
    const CountCase& c = GetParam();
    Sandbox box;
    box.write("cfg.txt", kConfig);
    box.write("roh.txt", c.raw);
    const RunResult r = box.run_on_terminal({"roh.txt", "cfg.txt", "out.csv"}, "C");
    EXPECT_EQ(r.out, kPrelude + c.after);
    EXPECT_EQ(r.status, 0);
    const std::optional<std::string> table = box.read("out.csv");
    // A pipe: the bytes of before, the same table.
    const RunResult piped = box.run({"roh.txt", "cfg.txt", "out.csv"});
    EXPECT_EQ(piped.out, kPrelude);
    EXPECT_EQ(piped.status, 0);
    EXPECT_EQ(box.read("out.csv"), table);
}

INSTANTIATE_TEST_SUITE_P(
    Terminal, ClosingLine,
    ::testing::Values(
        CountCase{"OneRowOneSkipped", "Datum,Zeit,A\n15.01.2010,12:00:00,1,\n",
                  "1 Zeile geschrieben, davon 0 L\xFC" "ckenzeilen; 1 Zeile \xFC" "bersprungen.\n"},
        // The gap row counts as written; the raw file's header, a line
        // without its last field and a last line without line end as skipped.
        CountCase{"GapAndSkipped",
                  "Datum,Zeit,A\n15.01.2010,12:00:00,1,\n15.01.2010,12:00:00\n15.01.2010,13:00:00,2,\n"
                  "15.01.2010,13:00:10,3,",
                  "3 Zeilen geschrieben, davon 1 L\xFC" "ckenzeile; 3 Zeilen \xFC" "bersprungen.\n"},
        CountCase{"TwoGapsNoneSkipped",
                  "15.01.2010,12:00:00,1,\n15.01.2010,13:00:00,2,\n15.01.2010,14:00:00,3,\n",
                  "5 Zeilen geschrieben, davon 2 L\xFC" "ckenzeilen; 0 Zeilen \xFC" "bersprungen.\n"},
        // ';' where the configuration expects ','.
        CountCase{"WrongSeparator", "Datum;Zeit;A\n15.01.2010;12:00:00;1;\n15.01.2010;12:00:10;2;\n",
                  "0 Zeilen geschrieben, davon 0 L\xFC" "ckenzeilen; 3 Zeilen \xFC" "bersprungen.\n" + kNoData},
        CountCase{"EmptyRawFile", "",
                  "0 Zeilen geschrieben, davon 0 L\xFC" "ckenzeilen; 0 Zeilen \xFC" "bersprungen.\n" + kNoData}),
    [](const auto& info) { return std::string(info.param.name); });

// Data lines two seconds apart with Minzeit=1: a gap row before each but
// the first, two rows a line.
std::string two_rows_a_line(int lines) {
    std::string s;
    s.reserve(static_cast<std::size_t>(lines) * 24);
    char line[40];
    for (int i = 0; i < lines; ++i) {
        const int t = 2 * i;
        std::snprintf(line, sizeof line, "%02d.01.2010,%02d:%02d:%02d,1,\n", 1 + t / 86400, t / 3600 % 24, t / 60 % 60,
                      t % 60);
        s += line;
    }
    return s;
}

TEST(Terminal, TableLongerThanASpreadsheetReads) {
    SKIP_UNDER_WINE();
    Sandbox box;
    box.write("cfg.txt", "Kanal;Offset;Faktor;Ausgabe\nMinzeit=1\nA;0;1;1\n");
    // 1 048 577 rows and the header: one line more than fits.
    box.write("roh.txt", two_rows_a_line(524289));
    const RunResult r = box.run_on_terminal({"roh.txt", "cfg.txt", "out.csv"}, "C");
    EXPECT_EQ(r.out, kPrelude +
                         "1048577 Zeilen geschrieben, davon 524288 L\xFC" "ckenzeilen; 0 Zeilen \xFC" "bersprungen.\n"
                         "Die Tabelle hat 1048578 Zeilen; Tabellenkalkulationen lesen h\xF6" "chstens 1.048.576.\n");
    EXPECT_EQ(r.status, 0);
}

// The progress line as it stands between two texts: shown, rewritten after a
// carriage return, erased with blanks.
struct Screen {
    std::string text;      // with the progress taken out
    int progress = 0;      // how often a progress line was written
    std::string last;      // the last one shown
};

Screen without_progress(const std::string& out, const std::string& ending) {
    Screen s;
    std::size_t at = 0;
    for (std::size_t cr; (cr = out.find('\r', at)) != std::string::npos;) {
        s.text += out.substr(at, cr - at);
        const std::size_t next = out.find('\r', cr + 1);
        if (next == std::string::npos) return s;
        const std::string shown = out.substr(cr + 1, next - cr - 1);
        if (shown.find_first_not_of(' ') == std::string::npos) {
            at = next + 1;  // erased
            continue;
        }
        if (shown.size() < ending.size() || shown.compare(shown.size() - ending.size(), ending.size(), ending) != 0)
            ADD_FAILURE() << "not a progress line: " << shown;
        ++s.progress;
        s.last = shown;
        at = next;
    }
    s.text += out.substr(at);
    return s;
}

// A pipe fed slowly: its size is unknown, the MB read are shown.
TEST(Terminal, ProgressOfASlowPipe) {
    SKIP_UNDER_WINE();
    Sandbox box;
    box.write("cfg.txt", kConfig);
    ASSERT_EQ(mkfifo(box.path("roh.fifo").c_str(), 0600), 0);
    // A block of the reader about every ten milliseconds, for a second and a
    // half: many more blocks than progress lines.
    const int bursts = 750;
    const int burst_lines = 1000;
    const int lines = bursts * burst_lines;
    std::thread feed([&] {
        std::FILE* f = std::fopen(box.path("roh.fifo").c_str(), "wb");
        if (f == nullptr) return;
        int t = 0;
        for (int burst = 0; burst < bursts; ++burst) {
            for (int i = 0; i < burst_lines; ++i, ++t)
                std::fprintf(f, "%02d.01.2010,%02d:%02d:%02d,1,\n", 1 + t / 86400, t / 3600 % 24, t / 60 % 60, t % 60);
            std::fflush(f);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        std::fclose(f);
    });
    const auto start = std::chrono::steady_clock::now();
    const RunResult r = box.run_on_terminal({"roh.fifo", "cfg.txt", "out.csv"}, "C");
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    feed.join();
    const Screen s = without_progress(r.out, " MB gelesen");
    EXPECT_EQ(s.text, kPrelude + std::to_string(lines) +
                          " Zeilen geschrieben, davon 0 L\xFC" "ckenzeilen; 0 Zeilen \xFC" "bersprungen.\n");
    EXPECT_GE(s.progress, 1) << r.out;
    // From the first second on, at most ten a second.
    EXPECT_LE(s.progress, static_cast<int>((seconds - 1) * 10) + 2) << r.out;
    EXPECT_EQ(s.last.find('%'), std::string::npos) << s.last;
    EXPECT_EQ(r.status, 0);
}

// A raw file read within the first second shows no progress: the other
// terminal tests expect the text without it too.
TEST(Terminal, NoProgressForAQuickPipe) {
    SKIP_UNDER_WINE();
    Sandbox box;
    box.write("cfg.txt", kConfig);
    ASSERT_EQ(mkfifo(box.path("roh.fifo").c_str(), 0600), 0);
    std::thread feed([&] {
        std::FILE* f = std::fopen(box.path("roh.fifo").c_str(), "wb");
        if (f == nullptr) return;
        std::fputs("15.01.2010,12:00:00,1,\n", f);
        std::fclose(f);
    });
    const RunResult r = box.run_on_terminal({"roh.fifo", "cfg.txt", "out.csv"}, "C");
    feed.join();
    EXPECT_EQ(r.out, kPrelude + "1 Zeile geschrieben, davon 0 L\xFC" "ckenzeilen; 0 Zeilen \xFC" "bersprungen.\n");
}

// A batch call: the count of files done, erased before each file's lines
// and shown again after; the files' warnings; no closing line of a single
// run. A pipe gets none of it.
TEST(Terminal, BatchShowsFilesDone) {
    SKIP_UNDER_WINE();
    Sandbox box;
    box.write("cfg.txt", kConfig);
    box.write("a.txt", "15.01.2010,12:00:00,1,\n");
    box.write("b.txt", "15.01.2010;12:00:00;1;\n");
    const std::vector<std::string> args = {"-c", "cfg.txt", "-j", "2", "a.txt", "b.txt"};
    const RunResult r = box.run_on_terminal(args, "C");
    const std::string erase = "\r" + std::string(15, ' ') + "\r";
    EXPECT_EQ(r.out, kPrelude + "\r0 von 2 Dateien" + erase + "a.txt -> a.csv\n\r1 von 2 Dateien" + erase +
                         "b.txt -> b.csv\n" + kNoData + "\r2 von 2 Dateien" + erase +
                         "2 Tabellen geschrieben, 0 Fehler.\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(box.run(args).out, kPrelude + "a.txt -> a.csv\nb.txt -> b.csv\n2 Tabellen geschrieben, 0 Fehler.\n");
}

}  // namespace
}  // namespace e2e
