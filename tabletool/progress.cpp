#include "progress.h"

#include <cstdio>

#include "console.h"

namespace tabwerk {
namespace {

// Megabytes with one decimal and a decimal comma, as the German text reads.
std::string megabytes(std::uint64_t bytes) {
    const std::uint64_t tenths = (bytes + 50000) / 100000;
    return std::to_string(tenths / 10) + "," + std::to_string(tenths % 10);
}

}  // namespace

std::string read_progress_text(std::uint64_t bytes, std::uint64_t size, bool size_known) {
    if (!size_known || size == 0) return megabytes(bytes) + " MB gelesen";
    // A file that grew while it is read stays at 100 %.
    const unsigned share = bytes >= size ? 100u : static_cast<unsigned>(bytes * 100.0 / static_cast<double>(size));
    char head[16];
    std::snprintf(head, sizeof head, "%4u %% (", share);
    return head + megabytes(bytes) + " von " + megabytes(size) + " MB gelesen)";
}

void ScreenLine::show(const std::string& text) {
    std::string out = "\r" + text;
    // Blanks over what the longer line before leaves standing.
    if (shown_ > text.size()) out.append(shown_ - text.size(), ' ').append("\r").append(text);
    console::write(out.data(), out.size());
    console::flush();
    shown_ = text.size();
}

void ScreenLine::erase() {
    if (shown_ == 0) return;
    std::string out = "\r";
    out.append(shown_, ' ').append("\r");
    console::write(out.data(), out.size());
    console::flush();
    shown_ = 0;
}

void ReadProgress::at(std::uint64_t bytes, Clock::time_point now) {
    if (now < next_) return;
    next_ = now + std::chrono::milliseconds(100);
    line_.show(read_progress_text(bytes, size_, known_));
}

}  // namespace tabwerk
