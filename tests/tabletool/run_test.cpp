// Conversions one after another in the same process: each starts from
// nothing of the one before, as the conversions of several files must.
#include "run.h"

#include <gtest/gtest.h>

#include <string>

#include "local_zone.h"
#include "temp_dir.h"

namespace {

struct Converted {
    int status;
    std::string table;
};

Converted convert(const testsupport::TempDir& dir, const std::string& config, const std::string& raw,
                  const std::string& table) {
    dir.write("cfg.txt", config);
    dir.write("roh.txt", raw);
    std::string raw_path = dir.file("roh.txt"), config_path = dir.file("cfg.txt"), table_path = dir.file(table);
    char name[] = "tabwerk";
    char* argv[] = {name, raw_path.data(), config_path.data(), table_path.data(), nullptr};
    testing::internal::CaptureStdout();
    const int status = tabwerk::run(4, argv);
    testing::internal::GetCapturedStdout();
    return {status, dir.read(table)};
}

TEST(Run, KeepsNothingOfAConversionForTheNext) {
    testsupport::ZoneScope zone("Europe/Berlin");
    if (!zone.active()) GTEST_SKIP() << zone.why();
    const testsupport::TempDir dir;
    const Converted first = convert(dir, "K;O;F;A\nMinzeit=600\nSeparator=59\nT1;0;1;1\n",
                                    "15.01.2010;12:00:00;1,5;\n15.01.2010;12:30:00;3;\n", "eins.csv");
    ASSERT_EQ(first.status, 0);
    EXPECT_EQ(first.table,
              "Datum;Zeit;T1\r\n15.01.2010;12:00:00;1.5\r\n15.01.2010;12:20:00;1.5\r\n"
              "15.01.2010;12:30:00;3.0\r\n");
    // Neither the gap time, the separator nor the columns of the first.
    const Converted second = convert(dir, "K;O;F;A\nA;0;1;1\nB;0;1;1\n",
                                     "15.01.2010,12:00:00,1.5,2.5,\n15.01.2010,12:30:00,3,4,\n", "zwei.csv");
    ASSERT_EQ(second.status, 0);
    EXPECT_EQ(second.table, "Datum;Zeit;A;B\r\n15.01.2010;12:00:00;1.5;2.5\r\n15.01.2010;12:30:00;3.0;4.0\r\n");
}

}  // namespace
