#include "line_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "case_name.h"
#include "line_end.h"
#include "mem_file.h"
#include "platform.h"

namespace {

// Each line as text plus a mark: '|' line end kept, '!' terminated but the
// line end cut away by a NUL, '$' no line end at all.
std::vector<std::string> lines_of(const std::string& bytes, std::size_t block,
                                  tabwerk::ReadAhead ahead = tabwerk::ReadAhead::never,
                                  tabwerk::Commas commas = tabwerk::Commas::kept) {
    testutil::MemFile f(bytes);
    tabwerk::LineReader in(f.get(), block, ahead, commas);
    std::vector<std::string> out;
    tabwerk::Line line{};
    while (in.next(line)) {
        const char mark = line.has_line_end ? '|' : line.terminated ? '!' : '$';
        out.push_back(std::string(line.text, line.len) + mark);
    }
    EXPECT_FALSE(in.failed());
    return out;
}

struct ReaderCase {
    std::string bytes;
    std::vector<std::string> lines;
};

std::string name(const ReaderCase& c) { return case_name::spelled(c.bytes); }

void PrintTo(const ReaderCase& c, std::ostream* os) { *os << name(c); }

class LineReaderCases : public testing::TestWithParam<ReaderCase> {};

// Every case is read with blocks of 1 to 7 bytes and a large block, each
// block read in turn and the next one read ahead on the reader's thread:
// lines that cross block ends must come out the same.
TEST_P(LineReaderCases, SameLinesForEveryBlockSize) {
    const ReaderCase& c = GetParam();
    for (const auto ahead : {tabwerk::ReadAhead::never, tabwerk::ReadAhead::always})
        for (std::size_t block : {1, 2, 3, 5, 7, 1 << 16})
            EXPECT_EQ(lines_of(c.bytes, block, ahead), c.lines)
                << "block " << block << (ahead == tabwerk::ReadAhead::always ? ", read ahead" : "");
}

// A reader that changes commas gives the same lines with every ',' a '.',
// whichever block a line or its comma lies in.
TEST_P(LineReaderCases, CommasChangedInEveryBlock) {
    const ReaderCase& c = GetParam();
    std::string bytes = c.bytes;
    // Commas around every line end and inside the long lines.
    for (std::size_t i = 0; i < bytes.size(); i += 3)
        if (bytes[i] == 'x' || bytes[i] == 'y' || bytes[i] == 'a') bytes[i] = ',';
    std::vector<std::string> want = lines_of(bytes, 1 << 16);
    for (std::string& l : want) std::replace(l.begin(), l.end(), ',', '.');
    for (const auto ahead : {tabwerk::ReadAhead::never, tabwerk::ReadAhead::always})
        for (std::size_t block : {1, 2, 3, 5, 7, 1 << 16})
            EXPECT_EQ(lines_of(bytes, block, ahead, tabwerk::Commas::to_points), want)
                << "block " << block << (ahead == tabwerk::ReadAhead::always ? ", read ahead" : "");
}

using S = std::string;
INSTANTIATE_TEST_SUITE_P(TextMode, LineReaderCases, testing::Values(
    ReaderCase{"", {}},
    ReaderCase{"a\nbc\n", {"a|", "bc|"}},
    ReaderCase{"a\r\nb\r\n", {"a|", "b|"}},
    ReaderCase{"a\rb\n\r", {"a\rb|", "\r$"}},
    ReaderCase{"a\r\r\n", {"a\r|"}},
    ReaderCase{"\n\r\n", {"|", "|"}},
    ReaderCase{"last", {"last$"}},
    ReaderCase{"x\nlast\r", {"x|", "last\r$"}},
    ReaderCase{"a\n\x1a" "b\n", {"a|"}},
    ReaderCase{"ab\x1a\n", {"ab$"}},
    ReaderCase{S("a\0b;;;\nc\n", 9), {"a!", "c|"}},
    ReaderCase{S("\0\n", 2), {"!"}},
    ReaderCase{S("ab\0", 3), {"ab$"}},
    ReaderCase{S(3000, 'x') + "\r\n" + S(2500, 'y'), {S(3000, 'x') + "|", S(2500, 'y') + "$"}}),
    [](const testing::TestParamInfo<ReaderCase>& info) { return name(info.param); });

// The decimal commas of a line changed as std::replace changes them, for
// every length around the 16 bytes a step and a ',' at every place, among
// bytes next to it in value and a changed byte's neighbours untouched.
TEST(CommasToPoints, ChangesWhatStdReplaceChanges) {
    for (std::size_t len = 0; len <= 70; ++len) {
        for (std::size_t at = 0; at <= len; ++at) {
            std::string line(len + 2, '+');
            for (std::size_t i = 1; i <= len; ++i) line[i] = "-,.+,\xAC"[(i * 7 + at) % 6];
            if (at < len) line[1 + at] = ',';
            std::string want = line;
            std::replace(want.begin() + 1, want.end() - 1, ',', '.');
            tabwerk::commas_to_points(line.data() + 1, line.data() + 1 + len);
            ASSERT_EQ(line, want) << len << " bytes, ',' at " << at;
        }
    }
}

TEST(LineReader, ReportsAReadError) {
    std::FILE* dir = tabwerk::platform::open_read("/");  // a folder opens, reading it fails
    ASSERT_NE(dir, nullptr);
    tabwerk::LineReader in(dir);
    EXPECT_FALSE(in.prime());
    tabwerk::Line line{};
    EXPECT_FALSE(in.next(line));
    EXPECT_TRUE(in.failed());
    std::fclose(dir);
}

}  // namespace

// The inline search for a line's end against memchr: every length up to
// past the inline part, the LF at every place, none, and bytes after the
// end that hold LFs (they must not be taken). The same on every machine.
TEST(LineEnd, FindsWhatMemchrFinds) {
    for (std::size_t len = 0; len <= 140; ++len) {
        for (std::size_t at = 0; at <= len + 1; ++at) {
            std::string buf(len + tabwerk::kLineEndReadAhead, '\n');  // LFs after the end
            for (std::size_t i = 0; i < len; ++i) buf[i] = static_cast<char>('a' + i % 26);
            if (at < len) buf[at] = '\n';
            const char* p = buf.data();
            for (std::size_t from = 0; from <= len; from += (from < 20 ? 1 : 17)) {
                EXPECT_EQ(tabwerk::find_line_end(p + from, p + len), tabwerk::find_line_end_plain(p + from, p + len))
                    << "length " << len << ", LF at " << at << ", from " << from;
            }
        }
    }
}

namespace {

// A watch sees each block begin at the bytes the blocks before held, and
// the position counts what the lines handed out, read ahead or not.
struct Watched final : tabwerk::BlockWatch {
    std::vector<std::uint64_t> at;
    void at_block(std::uint64_t bytes) override { at.push_back(bytes); }
};

TEST(LineReaderWatch, BlocksAndPosition) {
    for (const tabwerk::ReadAhead ahead : {tabwerk::ReadAhead::never, tabwerk::ReadAhead::always}) {
        SCOPED_TRACE(ahead == tabwerk::ReadAhead::never ? "never" : "always");
        std::string bytes;
        for (int i = 0; i < 10; ++i) bytes += "123456789\n";
        testutil::MemFile f(bytes);
        tabwerk::LineReader in(f.get(), 32, ahead);
        Watched w;
        in.watch(&w);
        tabwerk::Line line{};
        ASSERT_TRUE(in.next(line));
        EXPECT_EQ(in.position(), 10u);
        int lines = 1;
        while (in.next(line)) ++lines;
        EXPECT_EQ(lines, 10);
        EXPECT_EQ(in.position(), 100u);
        EXPECT_EQ(w.at, (std::vector<std::uint64_t>{0, 32, 64, 96, 100}));
    }
}

}  // namespace
