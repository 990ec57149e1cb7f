/*
 * Checks the version, precision and word-size texts the library reports, and how the build date
 * and time are turned into a day-first form with two-digit fields.
 */
#include "common/ApiInfos.h"

#include <gtest/gtest.h>

#include <regex>

using kvx::ApiInfos;

TEST(ApiInfos, VersionTexts)
{
    EXPECT_EQ(ApiInfos::GetVersionAsString(false).ToStdString(), "zadida v5.0.2");
    EXPECT_EQ(ApiInfos::GetVersionAsString(true).ToStdString(), "zadida v5.0.2 (32-bit float)");
    EXPECT_EQ(ApiInfos::GetFloatingPointPrecisionString().ToStdString(), "32-bit float");
    EXPECT_EQ(ApiInfos::GetCpuWordSizeAsString().ToStdString(), "x86_64");
    EXPECT_EQ((kvx::SoftwareVersion{10, 0, 7}).ToString().ToStdString(), "10.0.7");
    // In the form "08 Jul 2021 16h57m24" the year takes characters 7 to 10, so that slice must
    // equal the build year.
    EXPECT_EQ(ApiInfos::GetBuildDateNicelyFormatted().ToStdString().substr(7, 4),
              std::to_string(ApiInfos::getBuildYear()));
}

TEST(ApiInfos, BuildDateHasTwoDigitFieldsAndNoSecondsUnit)
{
    // The space-padded day " 8" becomes "08", and the text ends with the seconds digits, with no
    // unit after them.
    EXPECT_EQ(ApiInfos::formatBuildDate("Jul  8 2021", "16:57:24").ToStdString(), "08 Jul 2021 16h57m24");
    EXPECT_EQ(ApiInfos::formatBuildDate("Dec 31 1999", "01:02:03").ToStdString(), "31 Dec 1999 01h02m03");
    std::regex const form("[0-3][0-9] [A-Z][a-z][a-z] [0-9]{4} [0-2][0-9]h[0-5][0-9]m[0-6][0-9]");
    EXPECT_TRUE(std::regex_match(ApiInfos::GetBuildDateNicelyFormatted().ToStdString(), form))
        << ApiInfos::GetBuildDateNicelyFormatted();
}
