/*
 * Checks the library's version and build-date texts and how start-up and shut-down fill and empty
 * the global OSC address map. Start-up must enter exactly the well-known address table and log
 * nothing but the AVX warning. Shut-down empties the map only once no ApiInfos::User is alive.
 * Tests that need an empty map call ShutdownLibrary first, because the map is shared by the whole
 * process.
 */
#include "osc/ApiInfos.h"

#include "common/ProcessorDispatch.h"
#include "osc/OscAddressMap.h"
#include "osc/WellKnownAddresses.h"
#include "utils/SystemInfos.h"

#include "LogCapture.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

using kvx::ApiInfos;

namespace {

kvx::OscAddressMap& globalMap()
{
    return kvx::OscAddressMap::GetGlobalSymbols();
}

// Collects the keys in a set so they can be compared with the table without regard to order.
std::set<std::string> mapTexts()
{
    std::set<std::string> texts;
    for (kvx::String const& key : globalMap().GetKeys())
        texts.insert(key.ToStdString());
    return texts;
}

// Makes every call of the processor dispatch report a status for one scope.
class ReportedStatus {
public:
    // The status is set for the object's lifetime and put back to noError when it is destroyed, so
    // the next loop pass and later tests start from a clean status.
    explicit ReportedStatus(int status) { kvx::ProcessorDispatch::SetReportedStatus(status); }
    ~ReportedStatus() { kvx::ProcessorDispatch::SetReportedStatus(kvx::ProcessorDispatch::noError); }
};

} // namespace

TEST(ApiInfos, VersionTexts)
{
    // The true flag appends the floating-point precision in parentheses; these texts are fixed for
    // a 32-bit-float x86_64 build.
    EXPECT_EQ(ApiInfos::GetVersionAsString(false).ToStdString(), "zadida v5.0.2");
    EXPECT_EQ(ApiInfos::GetVersionAsString(true).ToStdString(), "zadida v5.0.2 (32-bit float)");
    EXPECT_EQ(ApiInfos::GetFloatingPointPrecisionString().ToStdString(), "32-bit float");
    EXPECT_EQ(ApiInfos::GetCpuWordSizeAsString().ToStdString(), "x86_64");
    EXPECT_EQ((kvx::SoftwareVersion{10, 0, 7}).ToString().ToStdString(), "10.0.7");
    // The year starts at offset 7, after a two-digit day, a space, a three-letter month and a
    // space: in "08 Jul 2021" characters 7 to 10 are "2021".
    EXPECT_EQ(ApiInfos::GetBuildDateNicelyFormatted().ToStdString().substr(7, 4),
              std::to_string(ApiInfos::getBuildYear()));
}

TEST(ApiInfos, BuildDateHasTwoDigitFieldsAndNoSecondsUnit)
{
    // The compiler-style date pads a one-digit day with a space, as in "Jul  8 2021"; the
    // formatter must turn it into "08" and use h and m in place of the colons.
    EXPECT_EQ(ApiInfos::formatBuildDate("Jul  8 2021", "16:57:24").ToStdString(), "08 Jul 2021 16h57m24");
    EXPECT_EQ(ApiInfos::formatBuildDate("Dec 31 1999", "01:02:03").ToStdString(), "31 Dec 1999 01h02m03");
    std::regex const form("[0-3][0-9] [A-Z][a-z][a-z] [0-9]{4} [0-2][0-9]h[0-5][0-9]m[0-6][0-9]");
    EXPECT_TRUE(std::regex_match(ApiInfos::GetBuildDateNicelyFormatted().ToStdString(), form))
        << ApiInfos::GetBuildDateNicelyFormatted();
}

TEST(ApiInfos, StartUpEntersExactlyTheTableIntoTheAddressMap)
{
    // Starting from an empty map holds only if no User object is alive at this point.
    ApiInfos::ShutdownLibrary();
    ASSERT_EQ(globalMap().Size(), 0u);

    LogCapture log;
    EXPECT_TRUE(ApiInfos::performStartUp());
    auto const table = kvx::WellKnownAddresses::GetTable();
    EXPECT_EQ(mapTexts(), std::set<std::string>(table.begin(), table.end()));
    EXPECT_EQ(globalMap().Size(), 476u);

    // Besides the processor warning, start-up logs nothing of its own.
    std::string const expectedLog =
        kvx::SystemInfos::SupportsAVX() ? "" : "AVX is not supported by this CPU. The program might crash...\n";
    EXPECT_EQ(log.text(), expectedLog);
}

TEST(ApiInfos, InitializeLibraryRunsOnce)
{
    // After a shut-down, a further call still returns true but does not run start-up again, so the
    // map stays empty.
    EXPECT_TRUE(ApiInfos::InitializeLibrary());
    ApiInfos::ShutdownLibrary();
    // A second run would have filled the map again.
    EXPECT_TRUE(ApiInfos::InitializeLibrary());
    EXPECT_EQ(globalMap().Size(), 0u);
}

TEST(ApiInfos, ProcessorSelectionWarningOrErrorFailsStartUpButEveryStepRuns)
{
    // One positive and one negative status: start-up reports failure for both, yet the map is
    // still filled with all 476 entries.
    for (int status : {1, -8}) {
        ReportedStatus const reported(status);
        ApiInfos::ShutdownLibrary();
        EXPECT_FALSE(ApiInfos::performStartUp()) << status;
        EXPECT_EQ(globalMap().Size(), 476u) << status;
    }
    EXPECT_TRUE(ApiInfos::performStartUp());
}

// The host frees objects one by one and asks for a shut-down after each; the
// map must stay while any other object may still hold addresses from it.
TEST(ApiInfos, ShutDownWaitsForTheLastUser)
{
    ApiInfos::performStartUp();
    // While two users are alive, each shut-down request is deferred; only the request made after
    // the last user is gone empties the map.
    auto first = std::make_unique<ApiInfos::User>();
    {
        ApiInfos::User second;
        EXPECT_EQ(ApiInfos::GetNumberOfUsers(), 2u);
        ApiInfos::ShutdownLibrary();
        EXPECT_EQ(globalMap().Size(), 476u);
    }
    ApiInfos::ShutdownLibrary();
    EXPECT_EQ(globalMap().Size(), 476u);
    first.reset();
    EXPECT_EQ(ApiInfos::GetNumberOfUsers(), 0u);
    ApiInfos::ShutdownLibrary();
    EXPECT_EQ(globalMap().Size(), 0u);
}
