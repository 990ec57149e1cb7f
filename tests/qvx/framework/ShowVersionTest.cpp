/*
 * Tests the version banner. buildYear takes a year from a compiler-style date and falls back to
 * "2007" when no year above 2000 is found, including for empty and null input. showVersion prints
 * a rule of 70 '=' and a year range ending in that year, then a version line with builder, date
 * and precision. show_version prints nothing while quiet. get_compile_date_time has the layout of
 * a date and a time.
 */
#include "framework/ShowVersion.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "MessageCapture.h"
#include "grelm/LangMessages.h"

namespace {

using qvx_internal::buildYear;

TEST(ShowVersionTest, BuildYearIsTheFirstWordAbove2000)
{
    struct Case {
        char const* date;
        char const* year;
    } const cases[] = {
        {"Nov 16 2013", "2013"},
        {"Nov  6 2013", "2013"},
        {"Feb 29 2024x", "2024"},
        {"Nov 16 1999", "2007"},
        {"Nov 16 2000", "2007"},
        {"a b c d 2013", "2007"},
        {"", "2007"},
        {nullptr, "2007"},
    };
    for (Case const& c : cases)
        EXPECT_EQ(buildYear(c.date), c.year) << (c.date ? c.date : "(null)");
}

TEST(ShowVersionTest, BannerLines)
{
    qvx_test::MessageCapture capture;
    qvx_internal::showVersion("Nov 16 2013", "Nov 16 2013 17:24:53", "alice");
    std::string const rule(70, '=');
    std::string const out = capture.output();
    // A newline, the 70-character rule and a newline: 72 characters at the start of the banner.
    EXPECT_EQ(out.substr(0, 72), "\n" + rule + "\n");
    EXPECT_THAT(out, testing::HasSubstr("2007-2013 \nversion : 2.99.94 (compiled by alice  on Nov 16 2013 17:24:53 ) "
                                        "Prec=float\n"));
    EXPECT_EQ(out.back(), '\n');
    capture.clear();
    qvx_internal::showVersion("Nov 16 1999", "Nov 16 1999 17:24:53", "alice");
    // 1999 falls back to 2007, so the range collapses to "2007-2007".
    EXPECT_THAT(capture.output(), testing::HasSubstr("2007-2007 \n"));
}

TEST(ShowVersionTest, QuietPrintsNothing)
{
    qvx_test::MessageCapture capture;
    set_quiet();
    show_version();
    unset_quiet();
    EXPECT_EQ(capture.output(), "");
    show_version();
    EXPECT_THAT(capture.output(), testing::HasSubstr(std::string(" on ") + get_compile_date_time() + " )"));
}

TEST(ShowVersionTest, CompileDateTimeIsTheCompilersDateAndTime)
{
    // The pattern is the standard __DATE__ and __TIME__ layout joined by a space, with the day
    // padded by a space.
    EXPECT_THAT(get_compile_date_time(),
                testing::MatchesRegex("[A-Z][a-z][a-z] [ 1-3][0-9] 2[0-9][0-9][0-9] [0-2][0-9]:[0-5][0-9]:[0-6][0-9]"));
}

} // namespace
