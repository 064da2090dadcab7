// Unsigned 128-bit integers for the exact paths (the x87 model in
// extended.cpp, the decimal writer in fixed_decimal.cpp).
//
// u128 is the compiler's unsigned __int128 where it has one (g++ and
// clang++ on 64-bit targets); elsewhere (32-bit ARM and x86, MSVC) it is
// Pair, two 64-bit halves with just the operations those paths use, with
// the built-in type's wrap-around semantics. Pair is built everywhere, so
// tests and the fuzz target check it against the built-in type.
#pragma once

#include <bit>
#include <compare>
#include <cstdint>

namespace wide {

using u64 = std::uint64_t;

class Pair {
public:
    constexpr Pair() = default;
    // Implicit, as a built-in integer widens.
    constexpr Pair(u64 v) : hi_(0), lo_(v) {}  // NOLINT(google-explicit-constructor)
    static constexpr Pair halves(u64 hi, u64 lo) {
        Pair p;
        p.hi_ = hi;
        p.lo_ = lo;
        return p;
    }

    constexpr u64 high() const { return hi_; }
    constexpr u64 low() const { return lo_; }
    explicit constexpr operator u64() const { return lo_; }
    explicit constexpr operator bool() const { return (hi_ | lo_) != 0; }

    friend constexpr bool operator==(const Pair&, const Pair&) = default;
    friend constexpr std::strong_ordering operator<=>(const Pair&, const Pair&) = default;

    friend constexpr Pair operator+(Pair a, Pair b) {
        const u64 lo = a.lo_ + b.lo_;
        return halves(a.hi_ + b.hi_ + (lo < a.lo_ ? 1 : 0), lo);
    }
    friend constexpr Pair operator-(Pair a, Pair b) {
        return halves(a.hi_ - b.hi_ - (a.lo_ < b.lo_ ? 1 : 0), a.lo_ - b.lo_);
    }
    friend constexpr Pair operator*(Pair a, Pair b) {
        Pair r = mul64(a.lo_, b.lo_);
        r.hi_ += a.hi_ * b.lo_ + a.lo_ * b.hi_;
        return r;
    }
    friend constexpr Pair operator/(Pair a, Pair b) { return divmod(a, b); }
    friend constexpr Pair operator%(Pair a, Pair b) {
        divmod(a, b, &a);
        return a;
    }
    friend constexpr Pair operator&(Pair a, Pair b) { return halves(a.hi_ & b.hi_, a.lo_ & b.lo_); }
    friend constexpr Pair operator|(Pair a, Pair b) { return halves(a.hi_ | b.hi_, a.lo_ | b.lo_); }
    // Shift counts 0 to 127, as for the built-in type.
    friend constexpr Pair operator<<(Pair a, int n) {
        if (n == 0) return a;
        if (n >= 64) return halves(a.lo_ << (n - 64), 0);
        return halves((a.hi_ << n) | (a.lo_ >> (64 - n)), a.lo_ << n);
    }
    friend constexpr Pair operator>>(Pair a, int n) {
        if (n == 0) return a;
        if (n >= 64) return halves(0, a.hi_ >> (n - 64));
        return halves(a.hi_ >> n, (a.lo_ >> n) | (a.hi_ << (64 - n)));
    }

    constexpr Pair& operator+=(Pair b) { return *this = *this + b; }
    constexpr Pair& operator-=(Pair b) { return *this = *this - b; }
    constexpr Pair& operator*=(Pair b) { return *this = *this * b; }
    constexpr Pair& operator<<=(int n) { return *this = *this << n; }
    constexpr Pair& operator>>=(int n) { return *this = *this >> n; }
    constexpr Pair& operator++() { return *this = *this + 1; }

    // The full product of two 64-bit numbers, from 32-bit pieces.
    static constexpr Pair mul64(u64 a, u64 b) {
        constexpr u64 kLow32 = 0xffffffffu;
        const u64 a0 = a & kLow32, a1 = a >> 32, b0 = b & kLow32, b1 = b >> 32;
        const u64 p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
        const u64 mid = (p00 >> 32) + (p01 & kLow32) + (p10 & kLow32);
        return halves(p11 + (p01 >> 32) + (p10 >> 32) + (mid >> 32), (mid << 32) | (p00 & kLow32));
    }

private:
    constexpr int bit_width() const {
        return hi_ != 0 ? 128 - std::countl_zero(hi_) : 64 - std::countl_zero(lo_);
    }
    // Schoolbook binary division (d != 0): the quotient, the remainder to
    // *rest; the callers divide rarely.
    static constexpr Pair divmod(Pair n, Pair d, Pair* rest = nullptr) {
        if (n < d) {
            if (rest) *rest = n;
            return 0;
        }
        if (n.hi_ == 0) {
            if (rest) *rest = n.lo_ % d.lo_;
            return n.lo_ / d.lo_;
        }
        const int shift = n.bit_width() - d.bit_width();
        d <<= shift;
        Pair q;
        for (int i = 0; i <= shift; ++i) {
            q <<= 1;
            if (n >= d) {
                n -= d;
                q.lo_ |= 1;
            }
            d >>= 1;
        }
        if (rest) *rest = n;
        return q;
    }

    u64 hi_ = 0;  // first: the defaulted comparisons compare hi_ before lo_
    u64 lo_ = 0;
};

#ifdef __SIZEOF_INT128__
inline constexpr bool kBuiltIn = true;
__extension__ typedef unsigned __int128 u128;
#else
inline constexpr bool kBuiltIn = false;
using u128 = Pair;
#endif

}  // namespace wide
