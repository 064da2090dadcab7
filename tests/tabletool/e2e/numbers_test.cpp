// Scaled readings as written into the output table: (reading - offset) *
// faktor in extended precision, one decimal with the two-step rounding, and
// the texts of infinite and NaN values.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "harness.h"

namespace e2e {
namespace {

struct NumberCase {
    const char* name;
    const char* reading;
    const char* offset;
    const char* faktor;
    std::string cell;
};

void PrintTo(const NumberCase& c, std::ostream* os) { *os << c.name; }

class Cell : public ::testing::TestWithParam<NumberCase> {};

TEST_P(Cell, Written) {
    const NumberCase& c = GetParam();
    const Conversion r = convert(std::string("Kanal;Offset;Faktor;Ausgabe\nW;") + c.offset + ";" + c.faktor + ";1\n",
                                 std::string("15.01.2010,12:00:00,") + c.reading + ",\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.table, "Datum;Zeit;W\r\n15.01.2010;12:00:00;" + c.cell + "\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Numbers, Cell,
    ::testing::Values(
        NumberCase{"Plain", "12.345", "0", "1", "12.3"}, NumberCase{"Large", "1234567.89", "0", "1", "1234567.9"},
        NumberCase{"HalfUp", "0.25", "0", "1", "0.3"}, NumberCase{"HalfUpNegative", "-0.25", "0", "1", "-0.3"},
        NumberCase{"HalfUp30_25", "30.25", "0", "1", "30.3"},
        // The nearest doubles lie just below these; their 17-digit forms end in 5.
        NumberCase{"Tie12_35", "12.35", "0", "1", "12.4"}, NumberCase{"Tie1_45", "1.45", "0", "1", "1.5"},
        NumberCase{"Tie100_05", "100.05", "0", "1", "100.1"},
        // Their 17-digit forms lie below the tie.
        NumberCase{"Below0_35", "0.35", "0", "1", "0.3"}, NumberCase{"Below30_15", "30.15", "0", "1", "30.1"},
        NumberCase{"TieAt17thDigit", "1125899906842624.25", "0", "1", "1125899906842624.3"},
        NumberCase{"DigitsBeyond17AreZero", "123456789012345678901", "0", "1", "123456789012345680000.0"},
        NumberCase{"NegativeZeroFraction", "-0.04", "0", "1", "-0.0"},
        NumberCase{"ReadingEqualsOffsetNegativeFaktor", "5", "5", "-1", "-0.0"},
        NumberCase{"ZeroPositive", "5", "5", "1", "0.0"},
        NumberCase{"ExtendedPrecision", "592.4", "-19.1", "0.1", "61.1"},
        // 2e308 overflows a double but not the extended intermediate.
        NumberCase{"ExtendedRangeBeforeRounding", "1e308", "-1e308", "0.1",
                   "20000000000000002" + std::string(291, '0') + ".0"},
        NumberCase{"OffsetAndFaktor", "20", "2,5", "-2,5", "-43.8"},
        NumberCase{"Underflow", "1e-999", "0", "1", "0.0"}, NumberCase{"Infinity", "1e999", "0", "1", "inf"},
        NumberCase{"MinusInfinity", "-1e999", "0", "1", "-inf"},
        // An invalid operation gives the x87 unit's negative default NaN, on
        // every platform.
        NumberCase{"InfinityTimesZero", "1e999", "0", "0", "-nan"},
        NumberCase{"InfinityMinusInfinity", "1e999", "1e999", "1", "-nan"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2e
