// A table row's shape: its bytes with every digit made '0', its line end
// included. Whether a line is a row as the row writer writes it depends on
// nothing but which of its bytes are digits and what the others are, so a
// line of a row's shape is a row too. The rows of a table mostly keep the
// shape of the row before; comparing shapes sixteen bytes at a time lets the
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
        Bytes differ{};
        for (std::size_t i = 0; i < chunks_; ++i) differ |= shape_of(chunk_at(p, i)) ^ shape_[i];
        std::uint64_t half[2];
        std::memcpy(half, &differ, sizeof half);
        return (half[0] | half[1]) == 0;
    }

    // The row [p, p + len), at least 16 bytes, its LF last, is the shape to
    // compare with from now on.
    void take(const char* p, std::size_t len) {
        len_ = len >= kChunk && len <= kLongest ? len : 0;
        chunks_ = (len_ + kChunk - 1) / kChunk;
        for (std::size_t i = 0; i < chunks_; ++i) shape_[i] = shape_of(chunk_at(p, i));
    }

private:
    // Sixteen bytes compared at once: the compiler's vector type, which
    // each target does with its own vector unit or, lacking one, word by
    // word. Each byte is on its own, so the byte order does not matter.
    static constexpr std::size_t kChunk = 16;
    using Bytes = unsigned char __attribute__((vector_size(kChunk)));

    // Chunk i of a line of len_ bytes; the last one ends with the line (it
    // may overlap the one before), so no byte after the line is read.
    Bytes chunk_at(const char* p, std::size_t i) const {
        Bytes x;
        std::memcpy(&x, p + std::min(kChunk * i, len_ - kChunk), kChunk);
        return x;
    }

    // Every digit byte of x made '0'.
    static Bytes shape_of(Bytes x) {
        const Bytes digit = reinterpret_cast<Bytes>(static_cast<Bytes>(x - '0') < 10);  // 0xFF at a digit
        return (x & ~digit) | (digit & '0');
    }

    std::size_t len_ = 0;
    std::size_t chunks_ = 0;
    Bytes shape_[kLongest / kChunk];
};

}  // namespace tabwerk
