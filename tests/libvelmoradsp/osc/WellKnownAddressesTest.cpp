/*
 * Checks the address table and the named constants against each other: the table's size, a few
 * fixed positions and its one duplicate, then that every constant's name is derived from its
 * address and how many of those addresses the table holds.
 */
#include "osc/WellKnownAddresses.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <string>

using namespace kvx::WellKnownAddresses;

TEST(WellKnownAddresses, TableHoldsFourHundredSeventySixAddresses)
{
    auto const table = GetTable();
    ASSERT_EQ(table.size(), 477u);
    EXPECT_STREQ(table[0], "/active");
    EXPECT_STREQ(table[30], "/buffering");
    EXPECT_STREQ(table[34], "/buffering");
    EXPECT_STREQ(table[476], "/preset/store/withsnapshots");

    std::map<std::string, int> counts;
    for (char const* text : table) {
        EXPECT_EQ(text[0], '/') << text;
        ++counts[text];
    }
    // There are 477 entries but 476 distinct texts, since "/buffering" appears twice, at positions
    // 30 and 34.
    EXPECT_EQ(counts.size(), 476u);
    EXPECT_EQ(counts["/buffering"], 2);
}

TEST(WellKnownAddresses, ConstantsAreNamedAfterTheirAddresses)
{
    auto const constants = GetConstantNames();
    ASSERT_EQ(constants.size(), 394u);

    std::set<std::string> const inTable(GetTable().begin(), GetTable().end());
    std::set<std::string> names;
    std::set<std::string> addresses;
    unsigned inTableCount = 0;
    for (NamedConstant const& constant : constants) {
        names.insert(constant.name);
        addresses.insert(constant.address);
        inTableCount += inTable.count(constant.address);

        // "/dsp/xrun" becomes "dsp_xrun"; "/" becomes empty and so "slash"; "/delete", "/export"
        // and "/switch" take a capital because their lowercase names are C++ keywords.
        std::string expected = std::string(constant.address).substr(1);
        std::replace(expected.begin(), expected.end(), '/', '_');
        if (expected.empty())
            expected = "slash";
        if (expected == "delete" || expected == "export" || expected == "switch")
            expected[0] = static_cast<char>(std::toupper(expected[0]));
        EXPECT_EQ(constant.name, expected);
    }
    EXPECT_EQ(names.size(), 394u);
    EXPECT_EQ(addresses.size(), 394u);
    EXPECT_EQ(inTableCount, 331u);
    // Of the 476 distinct table addresses, 331 have a constant and 145 do not.
    EXPECT_EQ(inTable.size() - inTableCount, 145u);
    EXPECT_TRUE(names.count("dsp_xrun") && names.count("Switch") && names.count("slash") && names.count("G0"));
    EXPECT_FALSE(names.count("angulardivisions") || names.count("preset_save") || names.count("1"));
}
