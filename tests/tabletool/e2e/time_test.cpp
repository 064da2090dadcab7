// Date and time of the rows: records are read as local standard time and
// written as local time, normalised, within the 32-bit calendar time range.
//
// The zone rules expected are the tz database's (POSIX). A Windows program
// under wine gets the Windows zone wine matches to the host's TZ; its rules
// agree with these cases, which all lie in years with today's rules.
#include <gtest/gtest.h>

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

class Time : public ::testing::TestWithParam<TimeCase> {};

TEST_P(Time, Rows) {
    const TimeCase& c = GetParam();
    if (testsupport::kTargetWindows && std::string(c.name) == "NewYorkEpochIs1969Locally")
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

}  // namespace
}  // namespace e2e
