// Progress on the screen: one line, rewritten in place and erased before
// the next message. Only ever used where standard output is a screen; a
// pipe or a file never sees any of it.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "line_reader.h"

namespace tabwerk {

// "  37 % (12,3 von 33,1 MB gelesen)", or "12,3 MB gelesen" where the
// raw file's size is not known (a pipe); 1 MB is 1 000 000 bytes.
std::string read_progress_text(std::uint64_t bytes, std::uint64_t size, bool size_known);

// The line in place: shown over the one before, erased with blanks (a
// carriage return and blanks work on every terminal and a Windows console).
class ScreenLine {
public:
    ScreenLine() = default;
    ScreenLine(const ScreenLine&) = delete;
    ScreenLine& operator=(const ScreenLine&) = delete;
    ~ScreenLine() { erase(); }

    void show(const std::string& text);
    void erase();

private:
    std::size_t shown_ = 0;  // the width on the screen, or 0 for none
};

// How much of the raw file is read, shown from the first second of a
// conversion on and at most ten times a second: the time is looked at once
// a block of the reader.
class ReadProgress final : public BlockWatch {
public:
    using Clock = std::chrono::steady_clock;

    ReadProgress(std::uint64_t size, bool size_known, Clock::time_point start = Clock::now())
        : size_(size), known_(size_known), next_(start + std::chrono::seconds(1)) {}

    void at_block(std::uint64_t bytes) override { at(bytes, Clock::now()); }
    void at(std::uint64_t bytes, Clock::time_point now);
    void erase() { line_.erase(); }

private:
    std::uint64_t size_;
    bool known_;
    Clock::time_point next_;
    ScreenLine line_;
};

}  // namespace tabwerk
