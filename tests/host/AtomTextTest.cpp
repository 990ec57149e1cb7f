/*
 * Checks that text parses into typed atoms and prints back as a Max message box would treat it.
 * The checks include printed text that reads back the same, a quote left open, and floats printed
 * with every digit they need.
 */
#include "AtomText.h"

#include <gtest/gtest.h>

using maxhost::AtomText;

namespace {

TEST(AtomText, ParsesAsAMessageBoxDoes)
{
    const struct {
        const char* text;
        const char* types; // one letter per atom: l long, f float, s symbol, , and ;
        const char* printed;
    } cases[] = {
        {"5 -3 +7", "lll", "5 -3 7"},
        {"2.5 .5 1e3 -0.0", "ffff", "2.5 0.5 1000.0 -0.0"},
        {"1e x1 1. 1e+", "ssfs", "1e x1 1.0 1e+"},
        {"99999999999999999999", "f", "1e+20"},
        {"inf nan", "ss", "inf nan"},
        {"/open \"my file.wav\"", "ss", "/open \"my file.wav\""},
        {"\"5\" \"\"", "ss", "\"5\" \"\""},
        {"a, b; c", "s,s;s", "a, b; c"},
        {"a\\,b \\\"q", "ss", "\"a,b\" \"\\\"q\""},
        {"  \t ", "", ""},
    };
    for (const auto& c : cases) {
        std::vector<t_atom> atoms = AtomText::parse(c.text);
        std::string types;
        for (const t_atom& a : atoms)
            types += a.a_type == A_LONG ? 'l' : a.a_type == A_FLOAT ? 'f' : a.a_type == A_SYM ? 's' : a.a_type == A_COMMA ? ',' : ';';
        EXPECT_EQ(types, c.types) << c.text;
        EXPECT_EQ(AtomText::format(atoms), c.printed) << c.text;
        // Formatting, parsing and formatting again must reproduce the same text.
        EXPECT_EQ(AtomText::format(AtomText::parse(AtomText::format(atoms))), c.printed) << "printed text reads back: " << c.text;
    }
}

TEST(AtomText, RefusesAnUnterminatedQuote)
{
    EXPECT_THROW(AtomText::parse("a \"b c"), AtomText::ParseError);
}

TEST(AtomText, FloatsKeepEveryDigitTheyNeed)
{
    // Enough digits are printed to recover the double exactly, a float argument shows its widened
    // value, and whole numbers keep ".0".
    EXPECT_EQ(AtomText::formatFloat(1000.0000610351562), "1000.0000610351562");
    EXPECT_EQ(AtomText::formatFloat(0.1f), "0.10000000149011612");
    EXPECT_EQ(AtomText::formatFloat(-2), "-2.0");
}

} // namespace
