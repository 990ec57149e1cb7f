#include "osc/OscAddressPattern.h"

#include <gtest/gtest.h>

#include <string>

using kvx::OscAddressPattern;

namespace {

struct TokenCase {
    char const* first;
    char const* second;
    bool matches;
};

// Pattern token first, address token second.
TokenCase const tokenCases[] = {
    // Numbered items: the bracket is a set of numbers, whichever side it is on.
    {"[1-12]", "10", true},
    {"10", "[1-12]", true},
    {"[1-12]", "13", false},
    {"[12-1]", "5", false},
    {"[7]", "7", true},
    {"{7}", "7", true},
    {"[7]", "8", false},
    {"{7}", "70", false},
    {"{1,3,5}", "3", true},
    {"{1,3,5}", "4", false},
    {"{2,,4}", "4", true},
    {"{,}", "3", false},
    {"{1,3,}", "3", true},
    {"{a,3}", "3", true},
    {"1*", "25", true},
    {"?", "25", true},
    {"gain[1-3]", "2", false},
    // Plain wildcards.
    {"?", "ab", false},
    {"?", "a", true},
    {"[1-12]", "a", false},
    {"*", "abc", true},
    {"*", "", true},
    {"a*c", "ac", true},
    {"a*c", "abbc", true},
    {"a*c", "abcd", false},
    {"a*", "a", true},
    {"a**", "a", false},
    {"a*[]", "a", false},
    {"gain[1-3]", "gain2", true},
    {"gain[1-3]", "gain4", false},
    {"[abc]x", "bx", true},
    {"[!abc]x", "dx", true},
    {"[!abc]x", "ax", false},
    {"[a!]", "!", true},
    {"[!!]", "x", true},
    {"[!!]", "!", false},
    {"[a-c]", "b", true},
    {"[a-c]", "d", false},
    {"[a-]", "-", true},
    {"[a-]", "a", true},
    {"[-]", "-", true},
    {"[-a]", "a", false},
    {"[-a]", "-", false},
    {"[c-a]", "a", true},
    {"[c-a]", "c", true},
    {"[c-a]", "b", false},
    {"a[]b", "ab", true},
    {"[!]x", "x", true},
    {"{foo,bar}x", "barx", true},
    {"{foo,bar}x", "bazx", false},
    {"{,pre}fix", "fix", true},
    {"{,pre}fix", "prefix", true},
    {"{}x", "x", true},
    {"{a,ab}c", "abc", true},
    // Texts the pattern parser refuses, matched directly.
    {"[abc", "a", false},
    {"{a,b", "a", false},
    {"[a-,]", "a", false},
    {"]", "]", true},
    {"abc", "abc", true},
    {"abc", "abd", false},
};

} // namespace

TEST(OscPatternMatching, TokenTable)
{
    for (TokenCase const& c : tokenCases)
        EXPECT_EQ(OscAddressPattern::matchOscPattern(c.first, c.second), c.matches)
            << "'" << c.first << "' against '" << c.second << "'";
}

TEST(OscPatternMatching, CraftedPatternsEndWithoutExhaustingStackOrTime)
{
    // Thousands of stars would recurse once each; stars before a letter that
    // never comes backtrack through every split of the target.
    std::string const stars(20000, '*');
    EXPECT_FALSE(OscAddressPattern::matchOscPattern(stars + "b", "a"));
    std::string backtracking;
    for (int i = 0; i < 14; ++i)
        backtracking += "a*";
    EXPECT_FALSE(OscAddressPattern::matchOscPattern(backtracking + "b", std::string(40, 'a')));
    // Ordinary nesting is untouched by the bounds.
    EXPECT_TRUE(OscAddressPattern::matchOscPattern("*a*{b,c}*[d-f]?", "xxaxxcxxe1"));
}
