/*
 * Tests for OscDocumentation, a list of entries that pair an OSC pattern with argument types, a
 * description and a short digest, and for the description that MaxMspDocumentation assembles. The
 * helpers read rendered lines and stored patterns back as std::string so they can be compared
 * directly. The tests pin down how type letters become bracketed words, how a digest is derived,
 * which entries Add drops, how possible values are appended, how rendered lines align and how
 * sorting orders patterns.
 */
#include "osc/MaxMspDocumentation.h"
#include "osc/OscDocumentation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using kvx::OscDocumentation;
using kvx::String;

namespace {

// Renders every entry as one line, either padded to a common column or not, and converts each line
// to std::string.
std::vector<std::string> linesOf(OscDocumentation const& documentation, bool aligned)
{
    std::vector<std::string> lines;
    for (String const& line : documentation.ToStringArray(aligned))
        lines.push_back(line.ToStdString());
    return lines;
}

std::vector<std::string> patternsOf(OscDocumentation const& documentation)
{
    std::vector<std::string> patterns;
    for (unsigned long i = 0; i < documentation.GetNumEntries(); ++i)
        patterns.push_back(documentation.GetEntry(i).GetPattenAsString().ToStdString());
    return patterns;
}

} // namespace

// A types string is expanded only when every letter has a word: "if" becomes "[int][number]",
// while "details" and "ix" each contain a letter without one and are stored exactly as given.
TEST(OscDocumentation, TypeLettersBecomeWordsOnlyWhenAllAreLetters)
{
    struct Case {
        char const* types;
        char const* stored;
    } const cases[] = {
        {"if", "[int][number]"}, {"ssn", "[string][string][number]"}, {"u", "[int]"}, {"b", "[boolean]"},
        {"", ""}, {"details", "details"}, {"ix", "ix"},
    };
    for (auto const& c : cases) {
        OscDocumentation::Entry const entry("/a", c.types, "text", "digest");
        EXPECT_EQ(entry.types, c.stored) << c.types;
    }
    // A letter with no word expands to the empty string.
    EXPECT_EQ(OscDocumentation::Entry::expandType('z'), "");
}

// With no digest given, the description becomes the digest only while it stays under 200
// characters: 198 x's plus a period (199) qualify, 199 x's plus a period (200) do not. An explicit
// digest loses only its last period, so "two.." becomes "two.".
TEST(OscDocumentation, DigestIsTheShortDescriptionWithoutOneFinalPeriod)
{
    std::string const short199(198, 'x');
    std::string const long200(199, 'x');
    EXPECT_EQ(OscDocumentation::Entry("/a", "", short199 + ".", "").digest, short199);
    EXPECT_EQ(OscDocumentation::Entry("/a", "", long200 + ".", "").digest, "");
    EXPECT_EQ(OscDocumentation::Entry("/a", "", "d", "one.").digest, "one");
    EXPECT_EQ(OscDocumentation::Entry("/a", "", "d", "two..").digest, "two.");
}

TEST(OscDocumentation, DropsEmptyEntriesAndExactDuplicates)
{
    OscDocumentation documentation;
    // An entry whose pattern is just "/" or whose description is empty is not added.
    documentation.Add("/", "", "root", "");
    documentation.Add("/a", "", "", "");
    EXPECT_TRUE(documentation.IsEmpty());

    documentation.Add("/a", 's', "set a", "");
    // An exact repeat is dropped, but the same pattern with type 'n' differs and is kept as a
    // second entry with "[number]".
    documentation.Add("/a", 's', "set a", "");
    documentation.Add("/a", 'n', "set a", "");
    ASSERT_EQ(documentation.GetNumEntries(), 2u);
    EXPECT_EQ(documentation.GetEntry(1).types, "[number]");

    OscDocumentation merged = documentation;
    merged.Add(documentation);
    // Adding a documentation to itself, or to a copy of itself, adds nothing new.
    merged.Add(merged);
    EXPECT_EQ(merged.GetNumEntries(), 2u);
}

TEST(OscDocumentation, PossibleValuesFollowExactlyOnePeriod)
{
    OscDocumentation documentation;
    // Possible values are trimmed of surrounding spaces and follow exactly one period. Passing
    // even an empty list still appends the " Possible values: " text, which is why the "/other"
    // entry with an empty description is kept.
    documentation.Add("/verbose", 's', "set verbosity", "", "  silent, normal ");
    documentation.Add("/mode", 's', "set mode.", "", "a, b");
    documentation.Add("/other", 's', "", "", "");
    ASSERT_EQ(documentation.GetNumEntries(), 3u);
    EXPECT_EQ(documentation.GetEntry(0).description, "set verbosity. Possible values: silent, normal");
    EXPECT_EQ(documentation.GetEntry(1).description, "set mode. Possible values: a, b");
    EXPECT_EQ(documentation.GetEntry(2).description, ". Possible values: ");
}

TEST(OscDocumentation, TextLinesAlignTheColonsOnTheWidestColumn)
{
    OscDocumentation documentation;
    EXPECT_TRUE(linesOf(documentation, true).empty());
    EXPECT_TRUE(linesOf(documentation, false).empty());

    documentation.Add("/post/doc", "", "print the doc", "");
    documentation.Add("/preset/load", 's', "load a preset", "");
    // 21 is the width of "/preset/load [string]", 12 characters of pattern plus a space plus 8 of
    // type. In aligned output "/post/doc" (9 characters) is padded with 12 spaces so both colons
    // line up.
    EXPECT_EQ(documentation.getMaximumPatternAndArgsLength(), 21u);
    EXPECT_EQ(linesOf(documentation, true),
              (std::vector<std::string>{"/post/doc" + std::string(12, ' ') + " : print the doc",
                                        "/preset/load [string] : load a preset"}));
    EXPECT_EQ(linesOf(documentation, false),
              (std::vector<std::string>{"/post/doc : print the doc", "/preset/load [string] : load a preset"}));
}

TEST(OscDocumentation, SortsByPatternIgnoringCaseAndLeadingSlash)
{
    OscDocumentation documentation;
    for (char const* pattern : {"/snapshot/add", "/preset/load", "/DUMP", "/post/doc"})
        documentation.Add(pattern, "", "text", "");
    // SortedAlphabeticallyByPattern returns the entries in a new documentation, ordered by
    // pattern.
    EXPECT_EQ(patternsOf(documentation.SortedAlphabeticallyByPattern()),
              (std::vector<std::string>{"/DUMP", "/post/doc", "/preset/load", "/snapshot/add"}));
}

TEST(MaxMspDocumentation, CompleteDescriptionClosesSentencesAndAddsReferences)
{
    kvx::MaxMspDocumentation documentation;
    // An empty description still yields the closing breaks; text gets a final period added, and a
    // references block appears only once references are set.
    EXPECT_EQ(documentation.GetCompleteDescription(), "<br/><br/>");
    documentation.description = "plays files";
    EXPECT_EQ(documentation.GetCompleteDescription(), "plays files.<br/><br/>");
    documentation.references = "A paper";
    EXPECT_EQ(documentation.GetCompleteDescription(),
              "plays files.<br/><br/>Reference(s) : <br/>A paper.<br/><br/>");
}
