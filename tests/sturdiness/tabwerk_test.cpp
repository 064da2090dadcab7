// tabwerk under hostile sizes and under output names that reach an input by
// another path.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "child_process.h"
#include "target_program.h"

namespace {

using testsupport::ChildResult;
using testsupport::TempDir;

const std::string kTitle = "Kanal;Offset;Faktor;Ausgabe\n";
const std::string kStart = "Beginne mit konvertieren...\n";

// Relative names resolve in dir, and TZ=UTC keeps the expected times independent of the machine.
// The empty input gives the program an immediate end of file on standard input.
ChildResult tabwerk(const TempDir& dir, const std::vector<std::string>& args) {
    return testsupport::run_child(testsupport::tabwerk_program(), args, {.cwd = dir.path(), .input = "", .env = {"TZ=UTC"}});
}

// A file of `copies` times `piece`, written without holding it in memory.
void write_repeated(const std::string& path, const std::string& head, const std::string& piece, long copies) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << head;
    std::string block;
    // Blocks of about 1 MB: the 23 bytes of a short data line give 1048576 / 23 = 45590 copies. At
    // least 1, for a piece larger than that; the piece must not be empty, as its size is the
    // divisor.
    const long per_block = std::max<long>(1, (1 << 20) / static_cast<long>(piece.size()));
    for (long i = 0; i < per_block; ++i) block += piece;
    for (long done = 0; done < copies; done += per_block) {
        // The last block may be partial: for 10000000 copies of such a line, 219 full blocks leave
        // 15790.
        const long n = std::min(per_block, copies - done);
        f.write(block.data(), static_cast<std::streamsize>(n * static_cast<long>(piece.size())));
    }
    // A failure here leaves only this function: the calling test is marked as failed but goes on.
    ASSERT_TRUE(f.good()) << path;
}

// The console line of a column configured as name;0;1;1, the only kind used here. Slots above 9999
// widen the line, as %4d sets only a minimum.
std::string listing_line(int slot, const std::string& name) {
    char line[128];
    std::snprintf(line, sizeof line, "%4d %30s %15s %15s %3d\n", slot, name.c_str(), "0.000000", "1.000000", 1);
    return line;
}

TEST(TabwerkSizes, RawLineOf100MBIsReadWhole) {
    TempDir dir;
    dir.write("cfg.txt", kTitle + "T1;0;1;1\n");
    const std::string first = "15.01.2010,12:00:00,1,\n";
    const std::string head = "15.01.2010,12:00:01,";
    const long size = 100L << 20;
    struct Case {
        const char* what;
        std::string tail;
        std::string rows;
    } cases[] = {
        // Taken whole it would be a data line: it is the last one and has no line end.
        {"without line end", ",", "15.01.2010;12:00:00;1.0\r\n"},
        // Read whole, the 100 MB of digits are one reading beyond the range of double.
        {"with line end", ",\n", "15.01.2010;12:00:00;1.0\r\n15.01.2010;12:00:01;inf\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Written anew for each case, which removes the tail of the case before.
        write_repeated(dir.file("roh.txt"), first + head, "7", size);
        {
            std::ofstream f(dir.file("roh.txt"), std::ios::binary | std::ios::app);
            f << c.tail;
        }
        const ChildResult r = tabwerk(dir, {"roh.txt", "cfg.txt", "out.csv"});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(dir.read("out.csv"), "Datum;Zeit;T1\r\n" + c.rows);
    }
}

// Loggers that lose power leave files padded with NUL bytes. A NUL ends a
// line's text, so the rest of such a line is never kept in memory.
TEST(TabwerkSizes, NulTailOfA100MBLineIsNotKept) {
    TempDir dir;
    dir.write("cfg.txt", kTitle + "T1;0;1;1\n");
    // The piece is built with a length, as a "\0" literal would convert to an empty string.
    write_repeated(dir.file("roh.txt"), "15.01.2010,12:00:00,1,\n15.01.2010,12:00:01,2,", std::string(1, '\0'),
                   100L << 20);
    {
        std::ofstream f(dir.file("roh.txt"), std::ios::binary | std::ios::app);
        f << "\n15.01.2010,12:00:02,3,\n";
    }
    const ChildResult r = tabwerk(dir, {"roh.txt", "cfg.txt", "out.csv"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // The row of 12:00:01 is missing: the cut line has 3 separators where 4 are needed, and the
    // NUL has taken its line end, which would count as the fourth. The line after it is read
    // normally.
    EXPECT_EQ(dir.read("out.csv"), "Datum;Zeit;T1\r\n15.01.2010;12:00:00;1.0\r\n15.01.2010;12:00:02;3.0\r\n");
    // Less than the 100 MB of the line, so a program that kept the tail would exceed it.
    EXPECT_LT(r.max_rss_kb, 64 * 1024);
}

TEST(TabwerkSizes, HundredThousandColumns) {
    constexpr int kColumns = 100000;
    TempDir dir;
    std::string config = kTitle;
    std::string listing, header = "Datum;Zeit", raw = "15.01.2010,12:00:00,", row = "15.01.2010;12:00:00";
    for (int i = 1; i <= kColumns; ++i) {
        const std::string name = "C" + std::to_string(i);
        config += name + ";0;1;1\n";
        listing += listing_line(i, name);
        header += ";" + name;
        raw += std::to_string(i) + ",";
        row += ";" + std::to_string(i) + ".0";
    }
    dir.write("cfg.txt", config);
    dir.write("roh.txt", raw + "\n" + raw + "\n");
    const ChildResult r = tabwerk(dir, {"roh.txt", "cfg.txt", "out.csv"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const std::string counts = std::to_string(kColumns + 1) + " Spalten\n " + std::to_string(kColumns + 1) +
                               " gelesene Spalten\n";
    EXPECT_TRUE(r.out == counts + listing + kStart) << r.out.substr(0, 300);
    const std::string table = dir.read("out.csv");
    EXPECT_TRUE(table == header + "\r\n" + row + "\r\n" + row + "\r\n") << table.substr(0, 300);
    // Its header, far longer than a first look reads, is known for a
    // table's: a second run replaces the table.
    dir.write("roh.txt", raw + "\n");
    const ChildResult again = tabwerk(dir, {"roh.txt", "cfg.txt", "out.csv"});
    EXPECT_EQ(again.status, 0) << again.out.substr(again.out.size() > 300 ? again.out.size() - 300 : 0);
    const std::string replaced = dir.read("out.csv");
    EXPECT_TRUE(replaced == header + "\r\n" + row + "\r\n") << replaced.substr(0, 300);
}

TEST(TabwerkSizes, TenMillionShortLines) {
    constexpr long kLines = 10000000;
    TempDir dir;
    dir.write("cfg.txt", kTitle + "T1;0;1;1\n");
    write_repeated(dir.file("roh.txt"), "", "15.01.2010,12:00:00,1,\n", kLines);
    const ChildResult r = tabwerk(dir, {"roh.txt", "cfg.txt", "out.csv"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const std::string header = "Datum;Zeit;T1\r\n";
    const std::string row = "15.01.2010;12:00:00;1.0\r\n";
    struct stat st {};
    ASSERT_EQ(stat(dir.file("out.csv").c_str(), &st), 0);
    // 15 bytes of header and 25 for each row make 250000015. The size and the last row are checked
    // instead of the whole table.
    EXPECT_EQ(st.st_size, static_cast<off_t>(header.size() + kLines * row.size()));
    std::ifstream f(dir.file("out.csv"), std::ios::binary);
    std::string tail(row.size(), '\0');
    f.seekg(-static_cast<std::streamoff>(row.size()), std::ios::end);
    f.read(tail.data(), static_cast<std::streamsize>(tail.size()));
    EXPECT_EQ(tail, row);
    // The file is streamed: memory does not grow with its 230 MB.
    EXPECT_LT(r.max_rss_kb, 150 * 1024);
}

// The e2e tests cover the same name, ./name, a symlink and a hard link.
TEST(TabwerkFiles, OutputReachingAnInputByAnotherPathIsRefused) {
    const std::string config = kTitle + "T1;0;1;1\n";
    const std::string raw = "15.01.2010,12:00:00,1,\n";
    const std::string prelude = "2 Spalten\n 2 gelesene Spalten\n" + listing_line(1, "T1") + kStart;
    TempDir dir;
    ASSERT_EQ(mkdir(dir.file("sub").c_str(), 0700), 0);
    // hier points to the directory itself, so hier/roh.txt is roh.txt under another path. sub has
    // to exist for sub/.. to resolve.
    ASSERT_EQ(symlink(".", dir.file("hier").c_str()), 0);
    for (const std::string& output : std::vector<std::string>{"sub/../roh.txt", "./sub/../cfg.txt", "hier/roh.txt", "hier/sub/../cfg.txt",
                                     dir.file("sub/../roh.txt")}) {
        SCOPED_TRACE(output);
        // Restored for each output name, so that damage by one case cannot carry over to the next.
        dir.write("cfg.txt", config);
        dir.write("roh.txt", raw);
        const ChildResult r = tabwerk(dir, {"roh.txt", "cfg.txt", output});
        // The prelude comes first: the configuration is read and listed before the refusal.
        EXPECT_EQ(r.out, prelude + "Zieldatei " + output + " ist zugleich Eingabe- oder Configdatei!\n");
        EXPECT_EQ(r.status, 255);
        EXPECT_EQ(dir.read("cfg.txt"), config);
        EXPECT_EQ(dir.read("roh.txt"), raw);
    }
}

}  // namespace
