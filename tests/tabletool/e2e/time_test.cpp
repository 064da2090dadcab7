// Date and time of the rows: records are read as local standard time and
// written as local time, normalised, within the 32-bit calendar time range.
//
// The zone rules expected are the tz database's (POSIX). A Windows program
// under wine gets the Windows zone wine matches to the host's TZ; its rules
// agree with these cases, which all lie in years with today's rules.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "harness.h"
#include "target_program.h"

namespace e2e {
namespace {

struct TimeCase {
    const char* name;
    const char* tz;
    std::string settings;
    std::string raw;   // records of the one column T1
    std::string rows;  // the table after its header row
};

void PrintTo(const TimeCase& c, std::ostream* os) { *os << c.name; }

class Time : public ::testing::TestWithParam<TimeCase> {};

TEST_P(Time, Rows) {
    const TimeCase& c = GetParam();
    if (testsupport::target_windows() && std::string(c.name) == "NewYorkEpochIs1969Locally")
        GTEST_SKIP() << "the Windows runtime's mktime refuses local dates before 1970";
    const Conversion r = convert("Kanal;Offset;Faktor;Ausgabe\n" + c.settings + "T1;0;1;1\n", c.raw, c.tz);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.table, "Datum;Zeit;T1\r\n" + c.rows);
}

const char* const kBerlin = "Europe/Berlin";
const char* const kNewYork = "America/New_York";
const char* const kSydney = "Australia/Sydney";

INSTANTIATE_TEST_SUITE_P(
    DaylightSaving, Time,
    ::testing::Values(
        TimeCase{"BerlinSummerWrittenAnHourLater", kBerlin, "", "01.07.2010,12:00:00,1,\n",
                 "01.07.2010;13:00:00;1.0\r\n"},
        TimeCase{"BerlinWinterUnchanged", kBerlin, "", "15.01.2010,12:00:00,1,\n03.01.2010,04:05:05,2,\n",
                 "15.01.2010;12:00:00;1.0\r\n03.01.2010;04:05:05;2.0\r\n"},
        TimeCase{"UtcSummerUnchanged", "UTC", "", "01.07.2010,12:00:00,1,\n", "01.07.2010;12:00:00;1.0\r\n"},
        TimeCase{"NewYork", kNewYork, "", "01.07.2010,12:00:00,1,\n15.01.2010,12:00:00,2,\n",
                 "01.07.2010;13:00:00;1.0\r\n15.01.2010;12:00:00;2.0\r\n"},
        TimeCase{"SydneySummerIsJanuary", kSydney, "", "01.07.2010,12:00:00,1,\n15.01.2010,12:00:00,2,\n",
                 "01.07.2010;12:00:00;1.0\r\n15.01.2010;13:00:00;2.0\r\n"},
        TimeCase{"BerlinHourlyAcrossSpringChange", kBerlin, "",
                 "28.03.2010,01:00:00,1,\n28.03.2010,02:00:00,2,\n28.03.2010,03:00:00,3,\n",
                 "28.03.2010;01:00:00;1.0\r\n28.03.2010;03:00:00;2.0\r\n28.03.2010;04:00:00;3.0\r\n"},
        // The gap row lies Minzeit seconds before the record; the clock times
        // differ by an hour more or less when a change lies between them.
        TimeCase{"BerlinGapRowAcrossSpringChange", kBerlin, "Minzeit=3600\n",
                 "28.03.2010,00:00:00,1,\n28.03.2010,02:30:00,2,\n",
                 "28.03.2010;00:00:00;1.0\r\n28.03.2010;01:30:00;1.0\r\n28.03.2010;03:30:00;2.0\r\n"},
        TimeCase{"BerlinGapRowAcrossAutumnChange", kBerlin, "Minzeit=3600\n",
                 "31.10.2010,01:00:00,1,\n31.10.2010,03:00:00,2,\n",
                 "31.10.2010;02:00:00;1.0\r\n31.10.2010;02:00:00;1.0\r\n31.10.2010;03:00:00;2.0\r\n"},
        TimeCase{"NewYorkGapRowAcrossSpringChange", kNewYork, "Minzeit=3600\n",
                 "14.03.2010,01:00:00,1,\n14.03.2010,03:00:00,2,\n",
                 "14.03.2010;01:00:00;1.0\r\n14.03.2010;03:00:00;1.0\r\n14.03.2010;04:00:00;2.0\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Normalised, Time,
    ::testing::Values(
        TimeCase{"February31st24h", kBerlin, "", "31.02.2021,24:00:00,1,\n", "04.03.2021;00:00:00;1.0\r\n"},
        TimeCase{"DayZero", kBerlin, "", "00.01.2010,00:00:00,1,\n", "31.12.2009;00:00:00;1.0\r\n"},
        TimeCase{"Month13", kBerlin, "", "15.13.2010,12:00:00,1,\n", "15.01.2011;12:00:00;1.0\r\n"},
        TimeCase{"Minute60", kBerlin, "", "15.01.2010,12:60:00,1,\n", "15.01.2010;13:00:00;1.0\r\n"},
        TimeCase{"NegativeSecond", kBerlin, "", "15.01.2010,12:00:-1,1,\n", "15.01.2010;11:59:59;1.0\r\n"},
        TimeCase{"NegativeHour", kBerlin, "", "15.01.2010,-1:00:00,1,\n", "14.01.2010;23:00:00;1.0\r\n"},
        TimeCase{"ManySeconds", kBerlin, "", "01.01.2010,00:00:86400,1,\n", "02.01.2010;00:00:00;1.0\r\n"},
        TimeCase{"June31stIntoSummer", kBerlin, "", "31.06.2010,12:00:00,1,\n", "01.07.2010;13:00:00;1.0\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Lines whose calendar time lies outside 0 to 2147483647 are skipped.
INSTANTIATE_TEST_SUITE_P(
    Range, Time,
    ::testing::Values(
        TimeCase{"UtcEpoch", "UTC", "", "31.12.1969,23:59:59,1,\n01.01.1970,00:00:00,2,\n",
                 "01.01.1970;00:00:00;2.0\r\n"},
        TimeCase{"UtcLastSecond", "UTC", "", "19.01.2038,03:14:07,1,\n19.01.2038,03:14:08,2,\n",
                 "19.01.2038;03:14:07;1.0\r\n"},
        TimeCase{"BerlinEpoch", kBerlin, "", "01.01.1970,00:30:00,1,\n01.01.1970,01:00:00,2,\n",
                 "01.01.1970;01:00:00;2.0\r\n"},
        TimeCase{"BerlinLastSecond", kBerlin, "", "19.01.2038,04:14:07,1,\n19.01.2038,04:14:08,2,\n",
                 "19.01.2038;04:14:07;1.0\r\n"},
        TimeCase{"NewYorkEpochIs1969Locally", kNewYork, "", "31.12.1969,18:59:59,1,\n31.12.1969,19:00:00,2,\n",
                 "31.12.1969;19:00:00;2.0\r\n"},
        TimeCase{"LastSecondThroughNormalising", "UTC", "", "01.01.1970,00:00:2147483647,1,\n",
                 "19.01.2038;03:14:07;1.0\r\n"},
        TimeCase{"ExtremeFields", "UTC", "",
                 "01.-2147483648.2010,12:00:00,1,\n-2147483648.01.2010,12:00:00,2,\n"
                 "01.01.-2147483648,12:00:00,3,\n01.01.2010,-2147483648:-2147483648:-2147483648,4,\n"
                 "2147483647.2147483647.2147483647,2147483647:2147483647:2147483647,5,\n",
                 ""},
        TimeCase{"TwoDigitAndFarYears", "UTC", "",
                 "01.07.21,12:00:00,1,\n01.07.0,12:00:00,2,\n01.07.99999,12:00:00,3,\n"
                 "01.07.2021,12:00:00,4,\n01.01.2147483647,00:00:00,5,\n",
                 "01.07.2021;12:00:00;4.0\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Zones that lowered their standard offset: one hour of standard time
// happens twice, and each line gets the instant that mktime gives when it is
// called line by line in file order (here the first one), so the gap rows
// follow those instants.
INSTANTIATE_TEST_SUITE_P(
    StandardOffsetDrops, Time,
    ::testing::Values(
        TimeCase{"London1971NoGapRow", "Europe/London", "Minzeit=600\n",
                 "31.10.1971,01:50:00,1,\n31.10.1971,02:00:00,2,\n31.10.1971,02:10:00,3,\n",
                 "31.10.1971;01:50:00;1.0\r\n31.10.1971;02:00:00;2.0\r\n31.10.1971;02:10:00;3.0\r\n"},
        TimeCase{"Moscow2014GapRowBeforeTheRecord", "Europe/Moscow", "Minzeit=600\n",
                 "26.10.2014,00:50:00,1,\n26.10.2014,01:05:00,2,\n",
                 "26.10.2014;00:50:00;1.0\r\n26.10.2014;00:55:00;1.0\r\n26.10.2014;01:05:00;2.0\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Lines that almost have the fixed form DD.MM.YYYY<sep>hh:mm:ss: each is read
// the general way, where a time reading stops at the first character that
// does not fit and leaves the fields after it at 0. 26.03.2006 is the day of
// the spring change in Berlin (02:00 standard time); 12:00 is written 13:00.
INSTANTIATE_TEST_SUITE_P(
    AlmostFixedForm, Time,
    ::testing::Values(
        TimeCase{"MinutesNotDigits", kBerlin, "", "26.03.2006,12:xx:00,1,\n", "26.03.2006;13:00:00;1.0\r\n"},
        TimeCase{"SecondsNotDigits", kBerlin, "", "26.03.2006,12:30:x0,1,\n", "26.03.2006;13:30:00;1.0\r\n"},
        TimeCase{"SecondDigitOfMinutes", kBerlin, "", "26.03.2006,12:3x:00,1,\n", "26.03.2006;13:03:00;1.0\r\n"},
        TimeCase{"HoursNotDigits", kBerlin, "", "26.03.2006,1x:30:00,1,\n", "26.03.2006;01:00:00;1.0\r\n"},
        TimeCase{"OneDigitMinutes", kBerlin, "", "26.03.2006,12:3:00,1,\n", "26.03.2006;13:03:00;1.0\r\n"},
        TimeCase{"OneDigitSeconds", kBerlin, "", "26.03.2006,12:30:5,1,\n", "26.03.2006;13:30:05;1.0\r\n"},
        TimeCase{"SignedMinutes", kBerlin, "", "26.03.2006,12:+5:00,1,\n26.03.2006,12:-5:00,2,\n",
                 "26.03.2006;13:05:00;1.0\r\n26.03.2006;12:55:00;2.0\r\n"},
        TimeCase{"SignedSeconds", kBerlin, "", "26.03.2006,12:30:+7,1,\n26.03.2006,12:30:-7,2,\n",
                 "26.03.2006;13:30:07;1.0\r\n26.03.2006;13:29:53;2.0\r\n"},
        TimeCase{"BlankInMinutes", kBerlin, "", "26.03.2006,12: 5:00,1,\n", "26.03.2006;13:05:00;1.0\r\n"},
        // A date that does not give all three numbers is no data line, and
        // the next line must not inherit anything of it.
        TimeCase{"DamagedDates", kBerlin, "",
                 "2x.03.2006,12:00:00,1,\n26.0x.2006,12:00:00,2,\n26.03.2x06,12:00:00,3,\n"
                 "+6.03.2006,12:00:00,4,\n26.+3.2006,12:00:00,5,\n 6.03.2006,12:00:00,6,\n",
                 "06.03.2006;12:00:00;4.0\r\n26.03.2006;13:00:00;5.0\r\n06.03.2006;12:00:00;6.0\r\n"},
        TimeCase{"SemicolonSeparator", kBerlin, "Separator=59\n", "26.03.2006;12:xx:00;1;\n",
                 "26.03.2006;13:00:00;1.0\r\n"},
        TimeCase{"TabSeparator", kBerlin, "Separator=9\n", "26.03.2006\t12:30:x0\t1\t\n",
                 "26.03.2006;13:30:00;1.0\r\n"},
        TimeCase{"OtherZone", kNewYork, "", "15.01.2010,12:xx:00,1,\n15.01.2010,12:00:x0,2,\n",
                 "15.01.2010;12:00:00;1.0\r\n15.01.2010;12:00:00;2.0\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2e
