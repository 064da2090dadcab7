// Reads a file as text, a whole line at a time, in large blocks.
//
// Text mode as the tool's files use it: a CR directly before LF is dropped
// and a byte 26 (Ctrl-Z) ends the file. A NUL byte ends a line's text as it
// ends a C string; the rest of that line, its line end included, is ignored.
// Lines of any length are returned whole; memory grows with the longest line,
// never with the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "background_job.h"
#include "line_end.h"

namespace tabwerk {

struct Line {
    // Not terminated; text[len] may be written to when has_line_end, and
    // the kReadAhead bytes after it may be read (what follows the line in
    // the file, or zeros).
    char* text;
    std::size_t len;
    bool terminated;     // an LF ended the line (false only for a last line without one)
    bool has_line_end;   // terminated, and no NUL cut the line end away
};

// Whether the next block is read on a thread of its own while the lines of
// the one before are handed out: automatic once a block came back full on
// a machine that runs two threads at once (a file of one block never
// starts a thread); always and never for the tests.
enum class ReadAhead { automatic, always, never };

// Whether every ',' of the file is read as '.': the decimal commas of a
// raw file whose separator is not ','. Done a block at a time as the block
// is read (on the reader's thread when it reads ahead), so that the bytes
// are changed long before a line's fields are loaded from them.
enum class Commas { kept, to_points };

// Every ',' in [p, end) made a '.', as std::replace does; every byte is
// stored, so that the compiler does it 16 bytes at a time.
void commas_to_points(char* p, char* end);

// Told at each new block how far the reader got: off the lines' path, so
// that watching the reading (the progress on the screen) costs nothing per
// line.
class BlockWatch {
public:
    // bytes: what the blocks before the new one held.
    virtual void at_block(std::uint64_t bytes) = 0;

protected:
    ~BlockWatch() = default;
};

class LineReader {
public:
    static constexpr std::size_t kReadAhead = 16;

    explicit LineReader(std::FILE* file, std::size_t block_size = std::size_t{1} << 20,
                        ReadAhead ahead = ReadAhead::automatic, Commas commas = Commas::kept);
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    // Reads the first block now, so that a file that cannot be read is
    // noticed before anything else is done. Returns false on a read error.
    bool prime();

    // The next line; false when no character is left or reading failed.
    // A line that lies whole in the block is handed out here, inline in
    // the record loop; the rest takes next_from_refill.
    bool next(Line& line) {
        if (!failed_ && pos_ != end_) {
            const char* const base = block_.get();
            if (const char* lf = find_line_end(base + pos_, base + end_)) {
                in_block(line, lf);
                return true;
            }
        }
        return next_from_refill(line);
    }

    bool failed() const { return failed_; }
    // Bytes handed out so far, counted from the file's start.
    std::uint64_t position() const { return before_ + pos_; }
    // Watches each refill from here on; nullptr for none.
    void watch(BlockWatch* w) { watch_ = w; }
    bool changes_commas() const { return commas_ == Commas::to_points; }

private:
    // What reading a block found: its bytes up to a Ctrl-Z, whether the
    // file ends there, a read error, the first NUL (or end).
    struct Filled {
        std::size_t end = 0;
        bool at_end = false;
        bool failed = false;
        std::size_t nul = 0;
    };
    // Reads the file's next block into block and zeroes the bytes after it;
    // touches nothing of the reader but the file.
    Filled fill(char* block) const;
    // The line from pos_ up to its LF at lf, which the block holds.
    void in_block(Line& line, const char* lf) {
        char* const base = block_.get();
        line.text = base + pos_;
        line.len = static_cast<std::size_t>(lf - line.text);
        pos_ = static_cast<std::size_t>(lf - base) + 1;
        line.terminated = true;
        if (line.len > 0 && line.text[line.len - 1] == '\r') --line.len;
        line.has_line_end = true;
        const std::size_t start = static_cast<std::size_t>(line.text - base);
        if (nul_ < start) nul_ = first_nul(start);  // passed: a cut line or a spilled one
        if (nul_ < static_cast<std::size_t>(lf - base)) {
            line.len = nul_ - start;
            line.has_line_end = false;
        }
    }
    // next past the block's end: a refill, or a line that crosses blocks.
    bool next_from_refill(Line& line);
    bool refill();
    // Has the block after this one read on the reader's thread.
    void read_next();
    std::size_t first_nul(std::size_t from) const;

    struct NextBlock final : BackgroundJob::Job {
        LineReader* reader = nullptr;
        void run() override { reader->ahead_filled_ = reader->fill(reader->ahead_.get()); }
    };

    std::FILE* file_;
    // Not zero-filled: a small file touches only the bytes it fills.
    std::unique_ptr<char[]> block_;
    std::size_t block_size_;
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
    std::uint64_t before_ = 0;  // the bytes of the blocks before this one
    BlockWatch* watch_ = nullptr;
    bool at_end_ = false;  // no further fread: end of file, Ctrl-Z or error
    bool failed_ = false;
    // The first NUL in the block from where it was last looked for, or end_:
    // looked for once per block and after each NUL, not once per line.
    std::size_t nul_ = 0;
    std::vector<char> spill_;  // a line that crosses blocks
    ReadAhead ahead_mode_;
    const Commas commas_;  // read by fill on the reader's thread: never changed
    // The block after block_, while its reading runs or once it is done.
    std::unique_ptr<char[]> ahead_;
    Filled ahead_filled_;
    NextBlock next_block_;
    BackgroundJob reader_;  // last: waits for a reading still in hand before the blocks go
};

}  // namespace tabwerk
