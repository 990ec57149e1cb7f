/*
 * Checks the one-line version text of three products. Each line holds the version number, 32-bit
 * float precision, the x86_64 processor, the build date and a notice that runs from the product's
 * first year to the build year.
 */
#include "kelt/ProductVersions.h"

#include "osc/ApiInfos.h"

#include <gtest/gtest.h>

#include <regex>

TEST(ProductVersions, LinesNameVersionPrecisionProcessorBuildAndNotice)
{
    std::string const build = kvx::ApiInfos::GetBuildDateNicelyFormatted().ToStdString();
    // Takes four characters from index 7 of the formatted build date as the notice's last year.
    std::string const year = build.substr(7, 4);
    struct {
        std::string line;
        char const* version;
        char const* firstYear;
    } const cases[] = {
        {Kelt::Kelt5MaxMspVersion::GetVersionAsString().ToStdString(), "5.2.4", "2015"},
        {Kelt::CorvaneVersion::GetVersionAsString().ToStdString(), "0.4.4", "2016"},
        {Kelt::TresselVersion::GetVersionAsString().ToStdString(), "1.5.2", "2015"},
    };
    for (auto const& c : cases)
        EXPECT_EQ(c.line, std::string("version ") + c.version + " -- 32-bit float -- x86_64 -- Build " + build
                              + " -- (c) " + c.firstYear + "-" + year + " Velmora");
}
