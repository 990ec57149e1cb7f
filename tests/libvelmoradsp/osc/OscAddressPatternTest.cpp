/*
 * Checks how address patterns and plain addresses turn text into stored text, tokens and a
 * wildcard flag, which texts each rejects and with what message, and how patterns trim, prepend,
 * compare with addresses and count route tokens against another pattern. Each test runs a table of
 * rows through a loop and tags every expectation with the input, so a failing row can be found.
 * The shared helpers tokensOf and errorOf turn a token array into strings and a thrown error into
 * its message text.
 */
#include "osc/OscAddress.h"
#include "osc/OscAddressPattern.h"

#include "OscTestSupport.h"

#include <gtest/gtest.h>

using kvx::OscAddress;
using kvx::OscAddressPattern;
using osc_test::errorOf;
using osc_test::tokensOf;
using Tokens = std::vector<std::string>;

// Each row gives the input, then what the pattern and the address keep of it. The pattern drops
// one trailing '/', but the address keeps it as an empty last token. The first character is always
// skipped as the leading slash, so "abc" yields the single token "bc", and "//a" yields only "a"
// while its text keeps both slashes.
TEST(OscAddress, ParsedForms)
{
    struct {
        char const* given;
        char const* patternText;
        Tokens patternTokens;
        char const* addressText;
        Tokens addressTokens;
    } const cases[] = {
        {"/", "/", {}, "/", {}},
        {"", "", {}, "", {}},
        {"/a/b", "/a/b", {"a", "b"}, "/a/b", {"a", "b"}},
        {"/a/b/", "/a/b", {"a", "b"}, "/a/b", {"a", "b", ""}},
        {"/a//", "/a/", {"a", ""}, "/a/", {"a", ""}},
        {"//a", "//a", {"a"}, "//a", {"a"}},
        {"abc", "abc", {"bc"}, "abc", {"bc"}},
    };
    for (auto const& c : cases) {
        OscAddressPattern const pattern(c.given);
        EXPECT_EQ(pattern.GetText().ToStdString(), c.patternText) << c.given;
        EXPECT_EQ(tokensOf(pattern.GetTokens()), c.patternTokens) << c.given;
        // No input in the table holds a wildcard character, so every pattern must report none.
        EXPECT_FALSE(pattern.HasWildcards()) << c.given;
        OscAddress const address(c.given);
        EXPECT_EQ(address.GetText().ToStdString(), c.addressText) << c.given;
        EXPECT_EQ(tokensOf(address.GetTokens()), c.addressTokens) << c.given;
    }
    // Literal patterns compare by text, not by tokens.
    EXPECT_NE(OscAddressPattern("//a"), OscAddressPattern("/a"));
    // Parsing drops the trailing slash, so both texts become "/a/b" and compare equal. The "//a"
    // pair differs in text even though both cut to the token "a".
    EXPECT_EQ(OscAddressPattern("/a/b/"), OscAddressPattern("/a/b"));
}

namespace {

// Builds the message both parsers throw for a character they refuse, quoting the character and the
// whole text.
std::string characterError(std::string const& character, std::string const& text)
{
    return "OSC format error: Character \"" + character + "\" not allowed in address pattern \"" + text + "\"";
}

} // namespace

// Patterns and addresses share the character checks but differ on pattern syntax. Brackets,
// braces, '*' and ',' are grammar to a pattern, which reports malformed uses with specific
// messages. An address refuses each of them as a character, and quotes whichever one comes first
// in the text.
TEST(OscAddress, FormatErrors)
{
    // Only a space in the last token gets this longer message about arguments typed as a string. A
    // space in an earlier token, as in "/fo o/bar", gets the plain character error.
    std::string const spaceInLastToken = "\"/foo 1 2\" is not a valid OSC address pattern, as it contains the \" \""
                                         " character. Maybe you wanted to send an address pattern followed by"
                                         " arguments, but things are incorrectly typed as a string ?";
    struct {
        std::string text;
        std::string patternError;
        std::string addressError; // "same" when it is the pattern's
    } const cases[] = {
        {"/foo 1 2", spaceInLastToken, "same"},
        {"/fo o/bar", characterError(" ", "/fo o/bar"), "same"},
        {"/a#b", characterError("#", "/a#b"), "same"},
        {"/a/b\x01", characterError("\x01", "/a/b\x01"), "same"},
        {"/\xc3\xa9t\xc3\xa9", characterError("\xc3\xa9", "/\xc3\xa9t\xc3\xa9"), "same"},
        {"/source/*/xyz", "", characterError("*", "/source/*/xyz")},
        {"/a/[1-3", "OSC format error: missing ']'", characterError("[", "/a/[1-3")},
        {"/a/1-3]", "OSC format error: missing '['", characterError("]", "/a/1-3]")},
        {"/a/{a,b", "OSC format error: missing '}'", characterError("{", "/a/{a,b")},
        {"/a/a,b}", "OSC format error: missing '{'", characterError(",", "/a/a,b}")},
        {"/a/a,b", "OSC format error: anormal ','", characterError(",", "/a/a,b")},
        {"/a/[1-2-3]", "OSC format error: too many '-'", characterError("[", "/a/[1-2-3]")},
        {"/a/a-b[1-3]", "OSC format error: too many '-'", characterError("[", "/a/a-b[1-3]")},
        {"/a/[1,2]", "OSC format error: use curly brackets for ',' separator", characterError("[", "/a/[1,2]")},
        {"/a/{a,b}[1-3]", "OSC format error: use curly brackets for ',' separator",
         characterError("{", "/a/{a,b}[1-3]")},
        {"/a/{1-3}", "OSC format error: use square brackets for '-' separator", characterError("{", "/a/{1-3}")},
        // The first token's error wins over a later one's.
        {"/[1-3/a b", "OSC format error: missing ']'", characterError("[", "/[1-3/a b")},
        {"/a/[1-3]", "", characterError("[", "/a/[1-3]")},
        {"/a/{1,3,5}", "", characterError("{", "/a/{1,3,5}")},
        {"/a/a-b", "", ""},
        {"/a/[!a-c]", "", characterError("[", "/a/[!a-c]")},
        // The text form's quotes: such an address could not be read back from
        // a preset. A quote counts as quoted already, and stands alone.
        {"/snapshot/t\"twnumo",
         "OSC format error: Character \" not allowed in address pattern \"/snapshot/t\"twnumo\"", "same"},
        {"/it's", "OSC format error: Character ' not allowed in address pattern \"/it's\"", "same"},
        {"\"", "OSC format error: Character \" not allowed in address pattern \"", "same"},
        {"'a/b", "OSC format error: Character ' not allowed in address pattern \"'a/b\"", "same"},
        // Nor its line separators, at the end of a message without arguments.
        {"/a;", characterError(";", "/a;"), "same"},
        {",", characterError(",", ","), "same"},
        {";a/b", characterError(";", ";a/b"), "same"},
        {"/a/{b,c},", "OSC format error: anormal ','", characterError("{", "/a/{b,c},")},
        {"/a/,{b,c}", "OSC format error: anormal ','", characterError(",", "/a/,{b,c}")},
    };
    for (auto const& c : cases) {
        // An empty expected error means errorOf saw nothing thrown, so the text must parse.
        EXPECT_EQ(errorOf([&] { OscAddressPattern{c.text}; }), c.patternError) << c.text;
        std::string const addressError = c.addressError == "same" ? c.patternError : c.addressError;
        EXPECT_EQ(errorOf([&] { OscAddress{c.text}; }), addressError) << c.text;
    }
    // '*' is accepted in a pattern and sets the wildcard flag. '-' outside brackets is an ordinary
    // character.
    EXPECT_TRUE(OscAddressPattern("/source/*/xyz").HasWildcards());
    EXPECT_FALSE(OscAddressPattern("/a/a-b").HasWildcards());
}

TEST(OscAddressPattern, TrimmingKeepsTextTokensAndWildcardFlagInStep)
{
    struct {
        char const* given;
        bool first;
        char const* text;
        Tokens tokens;
        bool wildcards;
    } const cases[] = {
        {"/a", true, "/", {}, false},
        {"/a/b", true, "/b", {"b"}, false},
        {"/ab/a/c", true, "/a/c", {"a", "c"}, false},
        {"/*/b", true, "/b", {"b"}, false},
        {"/*/*", true, "/*", {"*"}, true},
        {"/", true, "/", {}, false},
        {"/a/b", false, "/a", {"a"}, false},
        {"/a/*", false, "/a", {"a"}, false},
        {"/a/b/c", false, "/a/b", {"a", "b"}, false},
        {"/[1-3]", false, "/", {}, false},
        // The first character stands for the leading '/', whatever it is.
        {"xsnapshot/2/gain", true, "/2/gain", {"2", "gain"}, false},
        {"//a/b", true, "/b", {"b"}, false},
    };
    for (auto const& c : cases) {
        OscAddressPattern pattern(c.given);
        if (c.first)
            pattern.TrimFirstPattern();
        else
            pattern.TrimLastPattern();
        EXPECT_EQ(pattern.GetText().ToStdString(), c.text) << c.given;
        EXPECT_EQ(tokensOf(pattern.GetTokens()), c.tokens) << c.given;
        EXPECT_EQ(pattern.HasWildcards(), c.wildcards) << c.given;
    }
    // WithLastPatternTrimmed works on a copy, so the original keeps its full text.
    OscAddressPattern const original("/a/b/c");
    EXPECT_EQ(original.WithLastPatternTrimmed().GetText().ToStdString(), "/a/b");
    EXPECT_EQ(original.GetText().ToStdString(), "/a/b/c");
    EXPECT_EQ(original.GetLastPattern().ToStdString(), "c");
    // With no tokens, the last pattern is empty text.
    EXPECT_EQ(OscAddressPattern("/").GetLastPattern().ToStdString(), "");
}

// Prepending puts the address's tokens before the pattern's. A root address adds nothing, and a
// root pattern ends up holding just the address's tokens.
TEST(OscAddressPattern, Prepend)
{
    struct {
        char const* pattern;
        char const* address;
        char const* text;
        Tokens tokens;
    } const cases[] = {
        {"/", "/x", "/x", {"x"}},
        {"/a", "/", "/a", {"a"}},
        {"/a", "/x/y", "/x/y/a", {"x", "y", "a"}},
        {"/*", "/x", "/x/*", {"x", "*"}},
    };
    for (auto const& c : cases) {
        OscAddressPattern pattern(c.pattern);
        pattern.Prepend(OscAddress(c.address));
        EXPECT_EQ(pattern.GetText().ToStdString(), c.text) << c.pattern;
        EXPECT_EQ(tokensOf(pattern.GetTokens()), c.tokens) << c.pattern;
        // The text's hash follows the text, so comparison with a parsed pattern holds.
        EXPECT_EQ(pattern, OscAddressPattern(c.text)) << c.pattern;
    }
}

TEST(OscAddressPattern, StartsEndsAndRoutes)
{
    struct {
        char const* pattern;
        char const* address;
        bool startsWith;
        bool endsWith;
    } const cases[] = {
        {"/a/b", "/a", true, false},
        {"/a", "/a/b", true, false},
        {"/a/b", "/b", false, true},
        {"/b", "/a/b", false, true},
        {"/*", "/a/b", false, false},
        {"/*/b", "/a", true, false},
        {"/*/b", "/b", true, true},
        {"/*/[a-c]", "/x/b", true, true},
        {"/", "/", true, true},
        {"/", "/a", false, false},
        {"/a", "/", true, true},
        {"/*", "/", true, true},
    };
    for (auto const& c : cases) {
        OscAddressPattern const pattern(c.pattern);
        EXPECT_EQ(pattern.StartsWith(OscAddress(c.address)), c.startsWith) << c.pattern << " " << c.address;
        EXPECT_EQ(pattern.EndsWith(OscAddress(c.address)), c.endsWith) << c.pattern << " " << c.address;
    }

    struct {
        char const* pattern;
        char const* other;
        unsigned int route;
    } const routes[] = {
        {"/a/c", "/a/b/d", 1},
        {"/*/c", "/a/b/d", 0},
        {"/*/b", "/a/b/d", 2},
        {"/a/b/d", "/a/b", 0},
        {"/", "/a", 0},
        {"/3", "/[1-4]/x", 1},
    };
    for (auto const& r : routes)
        EXPECT_EQ(OscAddressPattern(r.pattern).NumPatternRoute(OscAddressPattern(r.other)), r.route)
            << r.pattern << " " << r.other;
}

// Plain addresses are read in one pass that keeps up to 16 tokens; longer
// ones and the others take the general reading. Both give the tokens the
// pool's tokeniser cuts and the hash of the whole text.
TEST(OscAddressPattern, EveryReadingCutsAndHashesAlike)
{
    // Builds sixteen tokens, "/a" through "/p", the most the one-pass reading keeps. Adding "/q"
    // or "/q/r" gives seventeen or eighteen, which need the general reading.
    std::string sixteen;
    for (char c = 'a'; c < 'a' + 16; ++c)
        sixteen += std::string("/") + c;
    // Besides plain texts, the list holds doubled slashes, a first character other than '/', texts
    // over sixteen tokens, and '-', '.', '~' and '_' inside tokens.
    for (std::string const& text : {std::string("/a"), std::string("/played/total"), std::string("//a//b"),
                                    std::string("abc"), sixteen, sixteen + "/q", sixteen + "/q/r",
                                    std::string("/a-b/c.d/~e"), std::string("/a/b_c")}) {
        OscAddressPattern const pattern(text.c_str());
        EXPECT_EQ(tokensOf(pattern.GetTokens()), tokensOf(kvx::PooledHashedStringArray::TokeniseOsc(text.c_str())))
            << text;
        // Whichever reading parsed the text, the hash must be that of the full given text.
        EXPECT_EQ(pattern.GetHashedText().GetHash(), kvx::HashedString::ComputeHash(text)) << text;
        EXPECT_EQ(pattern.GetText().ToStdString(), text);
    }
}
