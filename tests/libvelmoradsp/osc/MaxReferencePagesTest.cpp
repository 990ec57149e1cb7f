/*
 * Tests how MaxReferencePages turns an object's name, digest, description, see-also text,
 * attribute names and OSC documentation into reference pages in XML, LaTeX and Markdown. Helper
 * tests cover the built-in attribute table, the hidden-attribute rule and each format's escaping.
 * The page tests compare output with golden files, compile the LaTeX with pdflatex and check the
 * XML with xmllint. Writing tests point HOME at a temporary folder. They also check that a failed
 * write returns false and leaves the earlier page in place.
 */
#include "osc/MaxReferencePages.h"

#include "FileSizeLimit.h"
#include "LogCapture.h"
#include "SanitizerBuild.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using kvx::MaxReferencePages;
using kvx::String;
using kvx::StringArray;
using testing_support::FileSizeLimit;

namespace {

// A small object whose texts reach every rule of the pages: markup, the class
// name inside the description, characters that LaTeX and XML treat specially,
// hidden and unknown attributes, entries with and without argument types.
struct PageInputs {
    String name = "kelt5.dizavu~";
    String digest = "plays sound files from disk";
    String description = "<o>kelt5.dizavu~</o> streams a file; the <m>channels</m> attribute sets its outputs."
                         "<br/>Gain rises 100% & more, 5% per step, #1 in {a} at $0 with a_b; x < y > z, a\\b^2, H\xC3\xB6he.";
    String seeAlso = "kelt5.trip~, play~";
    // Three of these names are hidden from the pages (_parameter_range, patching_rect, varname);
    // buffersize has no entry in the attribute table, so it comes out with an empty type and empty
    // texts.
    StringArray attributes = StringArray::FromCArray({"_parameter_range", "buffersize", "channels", "mc",
                                                      "patching_rect", "varname"});
    kvx::OscDocumentation documentation;

    // The four methods differ in argument type: none, 'f', 'b' with the values text "0 1", and the
    // two-character type "if" with an extra text. The XML test reads how each type comes out.
    PageInputs()
    {
        documentation.Add("/start", String(), "start playback", String());
        documentation.Add("/seek", 'f', "go to a position in ms", String());
        documentation.Add("/dsp/mute", 'b', "mute the output", String(), "0 1");
        documentation.Add("/loop/range", "if", "loop between two points.", "the loop");
    }
};

// Reads an expected page from the folder that KVX_GOLDEN_DIR names.
std::string golden(std::string const& name)
{
    return testing_support::readFile(std::filesystem::path(KVX_GOLDEN_DIR) / name);
}

// Each search restarts one character past the last match, so overlapping matches count: "aaa"
// holds "aa" twice.
std::size_t occurrences(std::string const& text, std::string const& part)
{
    std::size_t count = 0;
    for (std::string::size_type at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// The XML page without its "created by" comment, which holds the date.
std::string withoutComment(std::string text)
{
    // The text must hold a comment; the erase runs from "<!--" through the end of the first "-->",
    // three characters past its start.
    std::string::size_type const start = text.find("<!--");
    return text.erase(start, text.find("-->") + 3 - start);
}

} // namespace

TEST(MaxReferencePages, AttributeTable)
{
    struct Case {
        char const* name;
        char const* type;
        char const* digest;
        char const* descriptionStart;
    } const cases[] = {
        {"speakers", "int", "number of output channels", "The <m> speakers </m> attribute represents the number of output channels of the object. This  attribute"},
        {"channels", "int", "number of input and output channels", "The <m> channels </m> attribute represents the number of input and output channels"},
        {"bands", "int", "number of frequency bands", "The <m> bands </m> attribute represents the number frequency bands. It can not"},
        {"mc", "int", "multichannel patch-cord", "The <m> mc </m> attribute enables multichannel patch-cord for this object (compatible with Max8 or higher). Note that the <m> mc </m> attribute cannot be set via message"},
        {"initwith", "string", "initial state of the object", "The <m> initwith </m> attribute can be used"},
        {"parameter_enable", "boolean", "compatibility with snapshots", "The <m> parameter_enable </m> attribute is used"},
        {"port", "int", "port number", "Port number."},
        {"ip", "string", "IP address", "IP address."},
        {"buffersize", "", "", ""},
    };
    for (Case const& c : cases) {
        // All three outputs start as "x", so an empty expected value proves the function clears
        // them for a name it does not know, such as buffersize, rather than leaving them as they
        // were.
        String type = "x", description = "x", digest = "x";
        MaxReferencePages::getAttributeDescription(type, description, digest, c.name);
        EXPECT_EQ(type, String(c.type)) << c.name;
        EXPECT_EQ(digest, String(c.digest)) << c.name;
        // An rfind starting at position 0 can only match at the very start, so this checks that
        // the description begins with the expected text.
        EXPECT_EQ(description.ToStdString().rfind(c.descriptionStart, 0), 0u) << c.name << ": " << description;
    }
    String type, description, digest;
    // The internals text is long, so only a phrase from its middle and its ending, trailing space
    // included, are checked.
    MaxReferencePages::getAttributeDescription(type, description, digest, "internals");
    EXPECT_NE(description.ToStdString().find("mixing matrix. The <m> internals </m> attributes represents"),
              std::string::npos);
    EXPECT_TRUE(description.EndsWith(String("below 6. ")));
}

TEST(MaxReferencePages, HiddenAttributes)
{
    for (char const* name : {"varname", "patching_rect", "##parameter_minmax##", "parameter_mappable",
                             "annotation_name", "_parameter_longname", "_parameter_"})
        EXPECT_TRUE(MaxReferencePages::attributeShouldBeHidden(name)) << name;
    // Matching is case-sensitive and position-sensitive: "Varname" and "x_parameter_" stay
    // visible, and so does parameter_enable, although parameter_mappable is hidden.
    for (char const* name : {"parameter_enable", "channels", "Varname", "x_parameter_", "buffersize", ""})
        EXPECT_FALSE(MaxReferencePages::attributeShouldBeHidden(name)) << name;
}

TEST(MaxReferencePages, LaTeXEscapesEverySpecialCharacter)
{
    // Each case covers one kind of text. Mark pairs become \texttt or \newline, and a tilde
    // becomes $\sim$ followed by \xspace. The characters % _ & # $ { } get a backslash, the caret
    // becomes \^{} and a backslash becomes $\backslash$. The non-ASCII letters become accent
    // commands.
    struct Case {
        char const* text;
        char const* expected;
    } const cases[] = {
        {"<m>gain</m> and <m> x </m>", "\\texttt{gain} and \\texttt{ x }"},
        {"a<br/>b <o>o</o> <i>f.txt</i>", "a\\newline b \\texttt{o} \\texttt{f.txt}"},
        {"kelt5.dizavu~", "kelt5.dizavu$\\sim$\\xspace"},
        {"100% 5% a_b & c", "100\\% 5\\% a\\_b \\& c"},
        {"# $ { } ^ \\", "\\# \\$ \\{ \\} \\^{} $\\backslash$"},
        {"H\xC3\xA4ndel K\xC3\xB6ln", "H\\\"andel K\\\"oln"},
        // Marks that do not pair up are text, so that the braces stay balanced.
        {"a <m>b", "a $<$m$>$b"},
        {"x < y > z", "x $<$ y $>$ z"},
    };
    for (Case const& c : cases)
        EXPECT_EQ(MaxReferencePages::cleanForLaTeX(c.text), String(c.expected)) << c.text;
    // Cleaning an already cleaned text changes it again, so each text must go through
    // cleanForLaTeX exactly once.
    String const once = MaxReferencePages::cleanForLaTeX("a_b");
    EXPECT_NE(MaxReferencePages::cleanForLaTeX(once), once);
}

TEST(MaxReferencePages, MarkdownEmphasisAbsorbsOneSpace)
{
    // Each mark pair becomes a pair of asterisks, and at most one space next to each asterisk is
    // dropped: "<m> mc </m>" gives "*mc*" and "<i>  f </i>" gives "* f*"; <br/> passes through
    // unchanged.
    EXPECT_EQ(MaxReferencePages::cleanForMarkdown("The <m> mc </m> and <o>x</o>, <i>  f </i><br/>"),
              String("The *mc* and *x*, * f*<br/>"));
}

TEST(MaxReferencePages, PagesMatchTheirGoldenFiles)
{
    testing_support::TempDir dir;
    testing_support::ScopedEnv home("HOME", dir.path().string()); // replaced pages go to this Trash
    // With XDG_DATA_HOME unset, the freedesktop trash falls back to a folder under HOME, so it
    // stays inside the temporary folder.
    testing_support::ScopedEnv dataHome("XDG_DATA_HOME", std::nullopt);
    PageInputs const in;
    kvx::File const folder(dir.path().string());
    ASSERT_TRUE(MaxReferencePages::generateLaTeXReferencePage(folder, in.name, in.digest, in.description, in.seeAlso,
                                                              in.attributes, in.documentation));
    ASSERT_TRUE(MaxReferencePages::generateMarkdownReferencePage(folder, in.name, in.digest, in.description,
                                                                 in.seeAlso, in.attributes, in.documentation));
    // The LaTeX file name spells the tilde as "_tilda", while the Markdown name keeps it.
    EXPECT_EQ(testing_support::readFile(dir / "kelt5.dizavu_tilda.tex"), golden("kelt5.dizavu_tilda.tex"));
    EXPECT_EQ(testing_support::readFile(dir / "kelt5.dizavu~.md"), golden("kelt5.dizavu~.md"));
}

TEST(MaxReferencePages, EmptyPagesKeepTheirHeadings)
{
    testing_support::TempDir dir;
    testing_support::ScopedEnv home("HOME", dir.path().string()); // replaced pages go to this Trash
    testing_support::ScopedEnv dataHome("XDG_DATA_HOME", std::nullopt);
    kvx::File const folder(dir.path().string());
    kvx::OscDocumentation const none;
    // Only a hidden attribute is given, so the attributes section has a heading but no entries,
    // like the empty description, methods and see-also sections.
    StringArray const hiddenOnly = StringArray::FromCArray({"varname"});
    ASSERT_TRUE(MaxReferencePages::generateLaTeXReferencePage(folder, "o", "d", "", "", hiddenOnly, none));
    ASSERT_TRUE(MaxReferencePages::generateMarkdownReferencePage(folder, "o", "d", "", "", hiddenOnly, none));
    // The LaTeX title appears both in the starred section and in the table of contents, with one
    // centimetre between the name and the digest.
    EXPECT_EQ(testing_support::readFile(dir / "o.tex"),
              "\\section*{o \\hspace{1cm} d}\n\\addcontentsline{toc}{section}{o \\hspace{1cm} d}\n\n"
              "\\subsection*{\\textcolor{gray}{description}}\n\n\n"
              "\\subsection*{\\textcolor{gray}{attributes}}\n\n\n"
              "\\subsection*{\\textcolor{gray}{methods}}\n\n"
              "\\subsection*{\\textcolor{gray}{see also}}\n\n");
    EXPECT_EQ(testing_support::readFile(dir / "o.md"),
              "# o : d\n\n## description\n\n\n## attributes\n\n\n## methods\n\n\n## see also\n\n");

    // A blank item survives the split as an empty item.
    ASSERT_TRUE(MaxReferencePages::generateMarkdownReferencePage(folder, "o", "d", "", " ,x", hiddenOnly, none));
    std::string const md = testing_support::readFile(dir / "o.md");
    // The last seven characters are the two list lines: "* " and a newline for the blank item,
    // then "* x" and a newline.
    EXPECT_EQ(md.substr(md.size() - 7), "* \n* x\n");
}

// The LaTeX page is a fragment; wrapped in a small document it must compile.
TEST(MaxReferencePages, LaTeXPageCompiles)
{
    // Without pdflatex, sanitizer builds skip the test while other builds fail it, so an ordinary
    // build cannot pass without compiling the page.
    if (!testing_support::haveProgram("pdflatex")) {
#if KVX_SANITIZER_BUILD
        GTEST_SKIP() << "pdflatex is not installed";
#else
        FAIL() << "pdflatex is not installed";
#endif
    }
    testing_support::TempDir dir;
    testing_support::ScopedEnv home("HOME", dir.path().string()); // replaced pages go to this Trash
    testing_support::ScopedEnv dataHome("XDG_DATA_HOME", std::nullopt);
    PageInputs const in;
    ASSERT_TRUE(MaxReferencePages::generateLaTeXReferencePage(kvx::File(dir.path().string()), in.name, in.digest,
                                                              in.description, in.seeAlso, in.attributes,
                                                              in.documentation));
    // The wrapper loads color, defines gray and loads xspace, because the page uses
    // \textcolor{gray} and \xspace.
    testing_support::writeFile(dir / "main.tex", "\\documentclass{article}\n"
                                                 "\\usepackage{color}\n\\definecolor{gray}{gray}{0.5}\n\\usepackage{xspace}\n"
                                                 "\\begin{document}\n\\input{kelt5.dizavu_tilda.tex}\n"
                                                 "\\end{document}\n");
    // With nonstopmode and halt-on-error, pdflatex exits with a nonzero status at the first error
    // instead of waiting for input; its output goes to build.log, which is printed when the check
    // fails.
    std::string const command = "cd '" + dir.path().string()
                              + "' && pdflatex -interaction=nonstopmode -halt-on-error main.tex > build.log 2>&1";
    EXPECT_EQ(testing_support::runCommand(command), 0) << testing_support::readFile(dir / "build.log");
    EXPECT_TRUE(std::filesystem::exists(dir / "main.pdf"));
}

TEST(MaxReferencePages, XmlPageStructure)
{
    PageInputs const in;
    // The overload without a folder returns the root element, which xmlPageText turns into the
    // page text.
    auto const root = MaxReferencePages::GenerateXmlReferencePage(in.name, in.digest, in.description, in.seeAlso,
                                                                  in.attributes, in.documentation);
    std::string const page = MaxReferencePages::xmlPageText(*root).ToStdString();
    // The expected text shows mixed line ends: the header and elements end in CR LF, but the
    // stylesheet line ends in two LF followed by a CR LF.
    EXPECT_EQ(page.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n\r\n<!-- created by ", 0),
              0u);
    // Each occurrence of the class name in the description gets an <o> pair, even one already
    // marked, which gives the doubled <o><o> here.
    EXPECT_NE(page.find("-->\r\n\r\n<?xml-stylesheet href=\"./_c74_ref.xsl\" type=\"text/xsl\"?>\n\n\r\n"
                        "<c74object name=\"kelt5.dizavu~\" module=\"kelt5\">\r\n"
                        "  <digest>plays sound files from disk</digest>\r\n"
                        "  <description><o><o>kelt5.dizavu~</o></o> streams a file; the <m>channels</m> attribute"),
              std::string::npos);
    // The ampersand is escaped as an entity, while the paired <br/> mark stays an element.
    EXPECT_NE(page.find("<br/>Gain rises 100% &amp; more"), std::string::npos);
    // The inlet, outlet and argument lists come out empty. Attributes appear in the given order
    // with hidden ones left out. buffersize, absent from the table, gets an empty type,
    // description and digest.
    EXPECT_NE(page.find("  <inletlist>\r\n  </inletlist>\r\n  <outletlist>\r\n  </outletlist>\r\n"
                        "  <objarglist>\r\n  </objarglist>\r\n  <attributelist>\r\n"
                        "    <attribute name=\"buffersize\" type=\"\" set=\"1\" get=\"1\" size=\"1\">\r\n"
                        "      <description>\r\n      </description>\r\n      <digest>\r\n      </digest>\r\n"
                        "    </attribute>\r\n"
                        "    <attribute name=\"channels\" type=\"int\" set=\"1\" get=\"1\" size=\"1\">\r\n"
                        "      <description>The <m> channels </m> attribute"),
              std::string::npos);
    EXPECT_NE(page.find("<attribute name=\"mc\" type=\"int\""), std::string::npos);
    for (char const* hidden : {"varname", "patching_rect", "_parameter_range"})
        EXPECT_EQ(page.find(hidden), std::string::npos) << hidden;
    // A description without a final full stop gets one, while the digest keeps the text as given.
    EXPECT_NE(page.find("    <method name=\"/start\">\r\n      <description>start playback.</description>\r\n"
                        "      <digest>start playback</digest>\r\n    </method>"),
              std::string::npos);
    // Argument type 'f' comes out as "number".
    EXPECT_NE(page.find("<method name=\"/seek\">\r\n      <arglist>\r\n        <arg type=\"number\"/>\r\n"
                        "      </arglist>"),
              std::string::npos);
    // The two-character type "if" of /loop/range becomes this single bracketed type text rather
    // than two arg elements.
    EXPECT_NE(page.find("<arg type=\"int][number\"/>"), std::string::npos);
    // The values text passed to Add is appended after a <br/> as "Possible values:", followed by a
    // full stop.
    EXPECT_NE(page.find("<description>mute the output.<br/>Possible values: 0 1.</description>"), std::string::npos);
    // After the two names from the comma-separated see-also text comes kelt5.overview, which the
    // input did not contain.
    EXPECT_NE(page.find("  <seealsolist>\r\n    <seealso name=\"kelt5.trip~\"/>\r\n    <seealso name=\"play~\"/>\r\n"
                        "    <seealso name=\"kelt5.overview\"/>\r\n  </seealsolist>\r\n</c74object>\r\n"),
              std::string::npos);
    EXPECT_NE(withoutComment(page).find("<seealsolist>\r\n"), std::string::npos);

    // An empty see-also text yields an element with no children, not even the overview entry that
    // the non-empty list ends with.
    auto const noSeeAlso = MaxReferencePages::generateSeeAlsoElement("");
    EXPECT_EQ(noSeeAlso->GetNumChildElements(), 0u);
}

// Whatever the descriptions hold, the page stays well-formed XML.
TEST(MaxReferencePages, XmlPageIsWellFormedWhateverTheTexts)
{
    // Unlike the LaTeX test, a missing xmllint skips this test in every build.
    if (!testing_support::haveProgram("xmllint"))
        GTEST_SKIP() << "xmllint is not installed";
    testing_support::TempDir dir;
    testing_support::ScopedEnv home("HOME", dir.path().string()); // replaced pages go to this Trash
    testing_support::ScopedEnv dataHome("XDG_DATA_HOME", std::nullopt);
    PageInputs in;
    // The description mixes paired and unpaired marks, already escaped entities, a control byte
    // and sequences that come out as character 65533.
    in.description = "if a < b && c > d then <m>x <br/> y</m>, &lt;m&gt; H\xC3\xB6he \x01\xEE\x80\x80m\xEE\x80\x81";
    in.digest = "<m>unclosed, </o>stray<br/>";
    in.documentation.Add("/odd", "s", "a < b & \"c\" <i>", "<m>");
    kvx::File const folder(dir.path().string());
    // The overload with a folder writes the XML page and, as the last two checks show, the LaTeX
    // and Markdown pages too.
    EXPECT_TRUE(MaxReferencePages::GenerateXmlReferencePage(folder, in.name, in.digest, in.description, in.seeAlso,
                                                            in.attributes, in.documentation));
    std::string const path = (dir / "kelt5.dizavu~.maxref.xml").string();
    EXPECT_EQ(testing_support::runCommand("xmllint --noout '" + path + "'"), 0)
        << testing_support::readFile(path);
    std::string const page = testing_support::readFile(path);
    // Marks that pair up become elements; in a text whose marks do not, they stay text.
    EXPECT_NE(page.find("<description>if a &lt; b &amp;&amp; c &gt; d then <m>x <br/> y</m>, &amp;lt;m&amp;gt; "
                        "H\xC3\xB6he &#65533;&#65533;m&#65533;</description>"),
              std::string::npos)
        << page;
    // None of the digest's marks pair up, so each is escaped as text, while <br/> stays an
    // element.
    EXPECT_NE(page.find("<digest>&lt;m&gt;unclosed, &lt;/o&gt;stray<br/></digest>"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(dir / "kelt5.dizavu_tilda.tex"));
    EXPECT_TRUE(std::filesystem::exists(dir / "kelt5.dizavu~.md"));
}

TEST(MaxReferencePages, ExportingAgainReplacesThePages)
{
    testing_support::TempDir dir;
    testing_support::ScopedEnv home("HOME", dir.path().string()); // replaced pages go to this Trash
    testing_support::ScopedEnv dataHome("XDG_DATA_HOME", std::nullopt);
    kvx::File const folder(dir.path().string());
    PageInputs in;
    ASSERT_TRUE(MaxReferencePages::GenerateXmlReferencePage(folder, in.name, in.digest, in.description, in.seeAlso,
                                                            in.attributes, in.documentation));
    // Exporting again into the same folder replaces each page rather than adding to it, so the
    // first digest must be gone from all three files.
    in.digest = "second digest";
    ASSERT_TRUE(MaxReferencePages::GenerateXmlReferencePage(folder, in.name, in.digest, in.description, in.seeAlso,
                                                            in.attributes, in.documentation));
    // The LaTeX title stands twice: in the heading and in the table of contents.
    struct Page {
        char const* file;
        std::size_t digests;
    } const pages[] = {{"kelt5.dizavu~.maxref.xml", 1}, {"kelt5.dizavu_tilda.tex", 2}, {"kelt5.dizavu~.md", 1}};
    for (Page const& page : pages) {
        std::string const text = testing_support::readFile(dir / page.file);
        EXPECT_EQ(occurrences(text, "second digest"), page.digests) << page.file;
        EXPECT_EQ(text.find("plays sound files"), std::string::npos) << page.file;
    }
}

// A page that cannot be written whole says so, and the page already there stays.
TEST(MaxReferencePages, WriteFailuresAreReported)
{
    testing_support::TempDir dir;
    testing_support::ScopedEnv home("HOME", dir.path().string()); // replaced pages go to this Trash
    testing_support::ScopedEnv dataHome("XDG_DATA_HOME", std::nullopt);
    PageInputs const in;
    testing_support::writeFile(dir / "plain-file", "");
    kvx::File const notAFolder((dir / "plain-file").string());
    kvx::File const missing((dir / "missing").string());
    // A plain file standing in for the folder and a folder that does not exist both make each
    // generator return false.
    for (kvx::File const& folder : {notAFolder, missing}) {
        LogCapture log;
        EXPECT_FALSE(MaxReferencePages::generateLaTeXReferencePage(folder, in.name, in.digest, in.description,
                                                                   in.seeAlso, in.attributes, in.documentation));
        EXPECT_FALSE(MaxReferencePages::generateMarkdownReferencePage(folder, in.name, in.digest, in.description,
                                                                      in.seeAlso, in.attributes, in.documentation));
        EXPECT_FALSE(MaxReferencePages::GenerateXmlReferencePage(folder, in.name, in.digest, in.description,
                                                                 in.seeAlso, in.attributes, in.documentation));
    }
    // The failed exports must not create the missing folder.
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));

    // A file-size limit makes the writes themselves fail, as a full disk would.
    kvx::File const folder(dir.path().string());
    for (char const* page : {"kelt5.dizavu~.maxref.xml", "kelt5.dizavu_tilda.tex", "kelt5.dizavu~.md"})
        testing_support::writeFile(dir / page, "old page");
    {
        LogCapture log;
        // The limit lasts only for this block and is too small for any of the full pages, so each
        // write fails partway.
        FileSizeLimit const limit(64);
        EXPECT_FALSE(MaxReferencePages::generateLaTeXReferencePage(folder, in.name, in.digest, in.description,
                                                                   in.seeAlso, in.attributes, in.documentation));
        EXPECT_FALSE(MaxReferencePages::generateMarkdownReferencePage(folder, in.name, in.digest, in.description,
                                                                      in.seeAlso, in.attributes, in.documentation));
        EXPECT_FALSE(MaxReferencePages::GenerateXmlReferencePage(folder, in.name, in.digest, in.description,
                                                                 in.seeAlso, in.attributes, in.documentation));
    }
    // Each failed export must leave the earlier page exactly as it was.
    for (char const* page : {"kelt5.dizavu~.maxref.xml", "kelt5.dizavu_tilda.tex", "kelt5.dizavu~.md"})
        EXPECT_EQ(testing_support::readFile(dir / page), "old page") << page;
}
