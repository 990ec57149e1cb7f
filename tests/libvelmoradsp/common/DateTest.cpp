/*
 * Checks Date's text forms against two fixed instants read in a fixed zone, the current date
 * against the C library's own clock, and the month names by number.
 */
#include "common/Date.h"

#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <ctime>

using kvx::Date;
using kvx::String;

namespace {

// Local time one hour ahead of UTC all year round, whatever the machine's zone.
class DateInFixedZone : public ::testing::Test {
protected:
    // The member initializer has already set TZ by the time SetUp runs, and tzset makes the C
    // library read it.
    void SetUp() override { tzset(); }
    void TearDown() override
    {
        // The variable is restored first, so that tzset then takes the machine's own zone back up
        // for later tests.
        zone.reset();
        tzset();
    }
    std::unique_ptr<testing_support::ScopedEnv> zone = std::make_unique<testing_support::ScopedEnv>("TZ", "XST-1");
};

// Friday 25 December 2020, 14:05:09.250 local time.
Date const christmas(int64_t(1608901509) * 1000 + 250);
// Friday 5 March 2021, 09:04:03 local time.
Date const march(int64_t(1614931443) * 1000);

} // namespace

TEST_F(DateInFixedZone, ToStringJoinsTheRequestedParts)
{
    struct Case {
        bool date, time, letters, dayName, fileName;
        char const* expected;
    } const cases[] = {
        {true, true, false, false, false, "25/12/2020 - 14:05"},
        {true, true, true, true, true, "Fri_25_12_2020_14h05m09s"},
        {true, false, false, true, false, "Fri - 25/12/2020"},
        {false, true, false, false, false, "14:05"},
        {false, true, true, false, true, "14h05m09s"},
        {false, false, true, true, true, ""},
    };
    // The flags are date, time, letters, day name and file name in that order; with letters and
    // file name set the parts join with underscores and the time reads "14h05m09s", and with
    // neither date nor time the text is empty whatever the other flags say.
    for (auto const& c : cases)
        EXPECT_EQ(christmas.ToString(c.date, c.time, c.letters, c.dayName, c.fileName), String(c.expected))
            << c.expected;
}

TEST_F(DateInFixedZone, ReadableAndSortableForms)
{
    EXPECT_EQ(march.ToReadableString(), String("05-Mar-2021 09:04:03"));
    EXPECT_EQ(march.ToSortableString(), String("2021-03-05 09:04:03"));
    EXPECT_EQ(christmas.ToSortableString(), String("2020-12-25 14:05:09"));
    EXPECT_EQ(christmas.GetDayOfWeekName(), String("Fri"));
}

TEST_F(DateInFixedZone, CurrentDateIsTakenFromTheClock)
{
    // Compared with the C library's own view of the same clock, not with a time.
    time_t const now = time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    int const year = Date::GetCurrentYear();
    // The clock may cross into a new year between the two readings, so the following year is
    // accepted too.
    EXPECT_TRUE(year == local.tm_year + 1900 || year == local.tm_year + 1901);
    // "2021-03-05 09:04:03" has 19 characters, and the readable form "05-Mar-2021 09:04:03" has
    // 20.
    EXPECT_EQ(Date::GetCurrentSortableDate().Length(), 19u);
    EXPECT_EQ(Date::GetCurrentReadableDate().Length(), 20u);
}

TEST(Date, MonthNames)
{
    EXPECT_EQ(Date::GetMonthName(1), String("Jan"));
    EXPECT_EQ(Date::GetMonthName(12), String("Dec"));
    // Numbers outside 1 to 12 give an empty string.
    EXPECT_EQ(Date::GetMonthName(0), String());
    EXPECT_EQ(Date::GetMonthName(13), String());
}
