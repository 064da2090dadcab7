// What the soft extended unit is checked against, shared by its unit test
// and its fuzz target: the native x87 long double where there is one, and
// a decoder that turns bytes into operands that reach the unit's corners.
#pragma once

#include <bit>
#include <cfloat>
#include <cstddef>
#include <cstdint>

#include "extended.h"

namespace extended_ref {

enum Op { kAdd, kSub, kMul, kDiv };
inline constexpr Op kOps[] = {kAdd, kSub, kMul, kDiv};
inline constexpr const char* kOpNames[] = {"add", "sub", "mul", "div"};

inline double soft(Op op, double a, double b) {
    switch (op) {
    case kAdd: return extended::soft::add(a, b);
    case kSub: return extended::soft::sub(a, b);
    case kMul: return extended::soft::mul(a, b);
    case kDiv: break;
    }
    return extended::soft::div(a, b);
}

inline double dispatched(Op op, double a, double b) {
    switch (op) {
    case kAdd: return extended::add(a, b);
    case kSub: return extended::sub(a, b);
    case kMul: return extended::mul(a, b);
    case kDiv: break;
    }
    return extended::div(a, b);
}

inline std::uint64_t bits(double d) { return std::bit_cast<std::uint64_t>(d); }

// A signalling NaN: the native code may quiet it on loading or hand it to
// the operation from memory, which picks NaNs differently.
inline bool signalling(double d) {
    const std::uint64_t b = bits(d);
    return (b & 0x7ff0000000000000) == 0x7ff0000000000000 && (b & 0x000fffffffffffff) != 0 &&
           (b & 0x0008000000000000) == 0;
}

#if LDBL_MANT_DIG == 64
inline constexpr bool kNativeAvailable = true;

// Every operand goes through a long double in memory, so each is loaded (a
// signalling NaN quieted) before the operation, whatever instructions the
// compiler picks; the unit models exactly that.
inline double native(Op op, double a, double b) {
    volatile long double x = a;
    volatile long double y = b;
    switch (op) {
    case kAdd: return static_cast<double>(x + y);
    case kSub: return static_cast<double>(x - y);
    case kMul: return static_cast<double>(x * y);
    case kDiv: break;
    }
    return static_cast<double>(x / y);
}

inline double native_scale(double x, double offset, double faktor) {
    volatile long double vx = x;
    volatile long double vo = offset;
    volatile long double vf = faktor;
    volatile long double d = vx - vo;
    return static_cast<double>(d * vf);
}
#else
inline constexpr bool kNativeAvailable = false;
#endif

// Reads bytes, zero past the end.
class Bytes {
public:
    Bytes(const std::uint8_t* data, std::size_t size) : p_(data), end_(data + size) {}
    std::uint8_t byte() { return p_ < end_ ? *p_++ : 0; }
    std::uint64_t u64() {
        std::uint64_t v = 0;
        for (int i = 0; i < 8; ++i) v |= std::uint64_t{byte()} << (8 * i);
        return v;
    }
    std::size_t left() const { return static_cast<std::size_t>(end_ - p_); }

private:
    const std::uint8_t* p_;
    const std::uint8_t* end_;
};

inline constexpr std::size_t kOperandBytes = 9;

// One operand from a selector byte and eight more. Besides raw bit patterns:
// exponents at the edges of the double range and of the 64-bit rounding,
// short significands (exact ties), neighbours and multiples of the previous
// operand (cancellation), and the special values.
inline double operand(Bytes& in, double prev) {
    static constexpr int kEdges[] = {0,    1,    2,    12,   52,   53,   54,   64,   65,   1000, 1011, 1012,
                                     1023, 1024, 1034, 1035, 1075, 1076, 1086, 1087, 1088, 2000, 2045, 2046};
    static constexpr std::uint64_t kSpecial[] = {
        0x0000000000000000, 0x8000000000000000, 0x7ff0000000000000, 0xfff0000000000000, 0xfff8000000000000,
        0x7ff8000000000000, 0x7ff8000000000001, 0xfff8000000000001, 0x7ff0000000000001, 0xfff4000000000000,
        0x7fefffffffffffff, 0x0010000000000000, 0x000fffffffffffff, 0x0000000000000001, 0x3ff0000000000000,
        0x3fefffffffffffff};
    const std::uint8_t sel = in.byte();
    const std::uint64_t r = in.u64();
    const std::uint64_t sign = std::uint64_t{sel & 0x80u} << 56;
    const int delta = static_cast<int>(r & 7) - 3;
    switch (sel & 7) {
    case 0:
    case 1: return std::bit_cast<double>(r);
    case 2: {
        // An edge exponent with a fraction of few leading bits, all ones or
        // random.
        int e = kEdges[(r >> 3) % (sizeof kEdges / sizeof kEdges[0])] + delta;
        e = e < 0 ? 0 : e > 2047 ? 2047 : e;
        std::uint64_t f = r >> 12;
        if (sel & 0x08) f &= 0xfff0000000000;
        if (sel & 0x10) f |= (std::uint64_t{1} << ((r >> 8) % 53)) - 1;
        return std::bit_cast<double>(sign | (std::uint64_t(e) << 52) | (f & 0x000fffffffffffff));
    }
    case 3: {
        // A short integer times a power of two: sums and products that land
        // exactly on a rounding boundary.
        const std::uint64_t n = (r >> 8) & 0xffff;
        const int e = static_cast<int>((r >> 24) & 0x7ff) - 1074 - 16;
        const std::uint64_t b = n == 0 ? 0 : std::bit_cast<std::uint64_t>(static_cast<double>(n));
        const int be = static_cast<int>((b >> 52) & 0x7ff);
        if (n == 0 || be + e < 1) return std::bit_cast<double>(sign);
        if (be + e > 2046) return std::bit_cast<double>(sign | 0x7ff0000000000000);
        return std::bit_cast<double>(sign | (std::uint64_t(be + e) << 52) | (b & 0x000fffffffffffff));
    }
    case 4: {
        // A few steps beside the previous operand, either sign.
        const std::int64_t step = static_cast<std::int8_t>(r >> 8);
        return std::bit_cast<double>((bits(prev) + static_cast<std::uint64_t>(step)) ^ sign);
    }
    case 5: {
        // The previous operand scaled by a power of two, with a few low
        // bits changed.
        const std::uint64_t b = bits(prev);
        int e = static_cast<int>((b >> 52) & 0x7ff) + static_cast<std::int8_t>(r >> 8);
        e = e < 0 ? 0 : e > 2047 ? 2047 : e;
        return std::bit_cast<double>(((b & 0x800fffffffffffff) | (std::uint64_t(e) << 52)) ^ ((r >> 16) & 0xff) ^ sign);
    }
    case 6: return std::bit_cast<double>(kSpecial[r % (sizeof kSpecial / sizeof kSpecial[0])] ^ sign);
    default: break;
    }
    // A value near the large readings and scales tabwerk sees.
    return std::bit_cast<double>(sign | ((0x3f0 + (r & 0x3f)) << 52) | (r >> 12));
}

}  // namespace extended_ref
