// A table row's shape: its bytes with every digit made '0', its line end
// included. Whether a line is a row as the row writer writes it depends on
// nothing but which of its bytes are digits and what the others are, so a
// line of a row's shape is a row too. The rows of a table mostly keep the
// shape of the row before; comparing shapes eight bytes at a time lets the
// recognizer pass them without parsing their cells.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tabwerk {

class RowShape {
public:
    // Longer rows are parsed each time.
    static constexpr std::size_t kLongest = 512;

    // Length of the row taken, LF included; 0 when none is.
    std::size_t length() const { return len_; }

    // Whether the line at p has this shape; room: the bytes from p that
    // may be read. A line of the shape ends with its LF where the row did.
    bool fits(const char* p, std::size_t room) const {
        if (len_ == 0 || room < len_) return false;
        std::uint64_t differ = 0;
        for (std::size_t i = 0; i < words_; ++i) differ |= shape_of(word_at(p, i)) ^ shape_[i];
        return differ == 0;
    }

    // The row [p, p + len), at least 8 bytes, its LF last, is the shape to
    // compare with from now on.
    void take(const char* p, std::size_t len) {
        len_ = len >= 8 && len <= kLongest ? len : 0;
        words_ = (len_ + 7) / 8;
        for (std::size_t i = 0; i < words_; ++i) shape_[i] = shape_of(word_at(p, i));
    }

private:
    // Word i of a line of len_ bytes; the last one ends with the line (it
    // may overlap the one before), so no byte after the line is read.
    std::uint64_t word_at(const char* p, std::size_t i) const {
        std::uint64_t x;
        std::memcpy(&x, p + std::min(8 * i, len_ - 8), 8);
        return x;
    }

    // Every digit byte of x made '0'. No carry or borrow passes from byte
    // to byte, so the byte order does not matter.
    static std::uint64_t shape_of(std::uint64_t x) {
        constexpr std::uint64_t kHigh = 0x8080808080808080u;
        const std::uint64_t t = x ^ 0x3030303030303030u;  // a digit's value in its byte
        // High bit set where t >= 10: the byte is no digit.
        const std::uint64_t other = (t | ((t & 0x7F7F7F7F7F7F7F7Fu) + 0x7676767676767676u)) & kHigh;
        const std::uint64_t digit = ~other & kHigh;
        const std::uint64_t mask = digit | (digit - (digit >> 7));  // 0xFF in each digit's byte
        return x - (t & mask);
    }

    std::size_t len_ = 0;
    std::size_t words_ = 0;
    std::uint64_t shape_[kLongest / 8];
};

}  // namespace tabwerk
