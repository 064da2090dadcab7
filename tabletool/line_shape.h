// A line's shape: its bytes with every digit made '0', its line end
// included. Lines of one shape differ in nothing but the values of their
// digits. The rows of a table and the data lines of a raw file mostly keep
// the shape of the line before: comparing shapes sixteen bytes at a time
// lets the table recognizer pass a row without parsing its cells (whether a
// line is a row as the row writer writes it depends on nothing but which of
// its bytes are digits and what the others are), and the record loop read a
// line's fields where the line before had them.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tabwerk {

class LineShape {
public:
    // Longer lines have no shape kept.
    static constexpr std::size_t kLongest = 512;

    // Length of the line taken, its end included; 0 when none is.
    std::size_t length() const { return len_; }

    // Whether the bytes at p have this shape; room: the bytes from p that
    // may be read. A line of the shape ends where the line taken did when
    // its end byte is part of the shape (an LF, a separator).
    bool fits(const char* p, std::size_t room) const {
        if (len_ == 0 || room < len_) return false;
        const std::size_t last = chunks_ - 1;
        Bytes off{};
        for (std::size_t i = 0; i < last; ++i) off |= misfit(load(p + kChunk * i), i);
        // The last chunk ends with the line (it may overlap the one
        // before), so no byte after the line is read.
        off |= misfit(load(p + len_ - kChunk), last);
        std::uint64_t half[2];
        std::memcpy(half, &off, sizeof half);
        return (half[0] | half[1]) == 0;
    }

    // The line [p, p + len), at least 16 bytes, its end byte last, is the
    // shape to compare with from now on; a shorter or longer one leaves none.
    void take(const char* p, std::size_t len) {
        len_ = len >= kChunk && len <= kLongest ? len : 0;
        chunks_ = (len_ + kChunk - 1) / kChunk;
        for (std::size_t i = 0; i < chunks_; ++i) {
            const Bytes x = load(p + std::min(kChunk * i, len_ - kChunk));
            const Bytes digit = reinterpret_cast<Bytes>(static_cast<Bytes>(x - '0') < 10);  // 0xFF at a digit
            shape_[i] = (x & ~digit) | (digit & '0');
            limit_[i] = digit & 9;
        }
    }

private:
    // Sixteen bytes compared at once: the compiler's vector type, which
    // each target does with its own vector unit or, lacking one, word by
    // word. Each byte is on its own, so the byte order does not matter.
    static constexpr std::size_t kChunk = 16;
    using Bytes = unsigned char __attribute__((vector_size(kChunk)));

    static Bytes load(const char* p) {
        Bytes x;
        std::memcpy(&x, p, kChunk);
        return x;
    }

    // Zero in each byte of x that fits chunk i: where the shape has a digit
    // ('0'), x ^ '0' is at most 9 exactly when x is one; elsewhere x ^ the
    // shape's byte is 0 exactly when x is that byte. What is left above the
    // limit (9 or 0) is the misfit.
    Bytes misfit(Bytes x, std::size_t i) const {
        const Bytes u = x ^ shape_[i];
        return u - (u < limit_[i] ? u : limit_[i]);
    }

    std::size_t len_ = 0;
    std::size_t chunks_ = 0;
    Bytes shape_[kLongest / kChunk];  // the bytes, every digit made '0'
    Bytes limit_[kLongest / kChunk];  // 9 where a digit stands, 0 elsewhere
};

}  // namespace tabwerk
