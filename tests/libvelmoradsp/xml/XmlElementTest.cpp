/*
 * Tests how XmlElement writes itself as text. It covers indentation of two blanks per level (-1
 * puts everything on one line), elements without attributes that never self-close, text mixed with
 * child elements, and escaping by XML 1.0 rules. It also covers attribute order, replacement and
 * wrapping, the root text element, and whole documents with header, comment and doctype, checked
 * by xmllint when installed. The helpers capture output in a MemoryOutputStream and return it as a
 * UTF-8 std::string.
 */
#include "xml/XmlElement.h"

#include "common/LibraryVersion.h"

#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using kvx::String;
using kvx::XmlElement;

namespace {

// A wrap length of 200 is wide enough that none of the small elements in these tests wraps.
std::string written(XmlElement const& element, int indentation, int lineWrapLength = 200)
{
    kvx::MemoryOutputStream stream;
    element.writeElementAsText(stream, indentation, lineWrapLength);
    return stream.ConvertToUTF8().ToStdString();
}

std::string escaped(std::string const& text, bool escapeLineBreaks)
{
    kvx::MemoryOutputStream stream;
    kvx::XmlOutputFunctions::escapeIllegalXmlChars(stream, String(text), escapeLineBreaks);
    return stream.ConvertToUTF8().ToStdString();
}

// AddChildElement takes the child as a unique_ptr and returns a pointer to the added child, which
// lets the tests chain calls on it.
std::unique_ptr<XmlElement> element(char const* tag)
{
    return std::make_unique<XmlElement>(tag);
}

} // namespace

TEST(XmlElement, ElementsWithoutChildrenAtLevelTwo)
{
    XmlElement withAttributes("node");
    withAttributes.SetAttribute("a", "1");
    withAttributes.SetAttribute("b", "x y");
    // Attributes come in the order they were set, each after one blank. Indentation 2 puts two
    // blanks before the tag.
    EXPECT_EQ(written(withAttributes, 2), "  <node a=\"1\" b=\"x y\"/>");

    // Never self-closed without attributes: it takes two lines.
    EXPECT_EQ(written(XmlElement("empty"), 2), "  <empty>\r\n  </empty>");
    EXPECT_EQ(written(XmlElement("empty"), -1), "<empty></empty>");
}

TEST(XmlElement, ChildrenAreIndentedTwoBlanksPerLevel)
{
    XmlElement root("root");
    XmlElement* list = root.AddChildElement(element("list"));
    list->AddChildElement(element("item"))->SetAttribute("n", "1");
    list->AddChildElement(element("item"))->AddTextElement("two");
    EXPECT_EQ(written(root, 0),
              "<root>\r\n"
              "  <list>\r\n"
              "    <item n=\"1\"/>\r\n"
              "    <item>two</item>\r\n"
              "  </list>\r\n"
              "</root>");
    // With -1, no line breaks or indentation are written at any depth.
    EXPECT_EQ(written(root, -1), "<root><list><item n=\"1\"/><item>two</item></list></root>");
}

TEST(XmlElement, TextAndElementsMixOnOneLine)
{
    XmlElement paragraph("p");
    paragraph.AddTextElement("see ");
    XmlElement* name = paragraph.AddChildElement(element("m"));
    name->AddTextElement("gain");
    XmlElement* inner = name->AddChildElement(element("deep"));
    inner->AddChildElement(element("x"))->SetAttribute("k", "v");
    paragraph.AddTextElement(" now");
    // After text an element starts at level 0, its own subtree laid out from there;
    // the parent closes right after its last text.
    EXPECT_EQ(written(paragraph, 4), "    <p>see <m>gain<deep>\r\n  <x k=\"v\"/>\r\n</deep>\r\n</m> now</p>");
}

TEST(XmlElement, EscapesFollowTheLegalCharacterTable)
{
    // In the cases, ^ and ` become decimal references, and each UTF-8 sequence becomes its code
    // point in decimal, for example € (U+20AC) becomes &#8364;. The apostrophe is left as it is.
    struct Case {
        std::string text;
        bool escapeLineBreaks;
        std::string expected;
    } const cases[] = {
        {"plain 'apostrophe' stays", true, "plain 'apostrophe' stays"},
        {"a<b>c&d\"e", true, "a&lt;b&gt;c&amp;d&quot;e"},
        {"^`", true, "&#94;&#96;"},
        {"line\nfeed\rreturn", true, "line&#xA;feed&#xD;return"},
        {"line\nfeed\rreturn", false, "line\nfeed\rreturn"},
        {"tab\there", true, "tab&#9;here"},
        {"\x7f", true, "&#127;"},
        {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb5", true, "caf&#233; &#8364; &#127925;"},
        // XML 1.0 has no reference for these: one would make the document unreadable.
        {"bell\x07", true, "bell&#65533;"},
        {"stray \x81 byte", true, "stray &#65533; byte"},
    };
    for (Case const& c : cases)
        EXPECT_EQ(escaped(c.text, c.escapeLineBreaks), c.expected) << c.text;
    // Nothing after the embedded NUL at index 3 reaches the output.
    EXPECT_EQ(escaped(std::string("cut\0here", 8), true), "cut");
}

TEST(XmlElement, AttributesKeepTheirFirstPlace)
{
    XmlElement node("node");
    node.SetAttribute("a", "1");
    node.SetAttribute("b", "2");
    // Setting "a" again replaces its value where it stands, so "a" still comes before "b".
    node.SetAttribute("a", "3");
    EXPECT_EQ(written(node, 0), "<node a=\"3\" b=\"2\"/>");
    EXPECT_EQ(node.GetStringAttribute("a"), String("3"));
    // Attribute lookup is case-sensitive: "A" does not find "a", and a missing name gives an empty
    // String.
    EXPECT_EQ(node.GetStringAttribute("A"), String());
    EXPECT_EQ(node.GetStringAttribute("missing"), String());

    // A tag may carry an attribute named like the text attribute; it stays an attribute.
    XmlElement tagged("t");
    tagged.SetAttribute("text", "v");
    EXPECT_EQ(written(tagged, 0), "<t text=\"v\"/>");

    XmlElement* none = nullptr;
    // Adding a null pointer adds no child.
    node.AddChildElement(none);
    EXPECT_EQ(node.GetNumChildElements(), 0u);
}

TEST(XmlElement, AttributesWrapOnceTheWidthExceedsTheLimit)
{
    // Each attribute below takes 150, 60 and 10 bytes (with its leading blank).
    XmlElement node("tag");
    node.SetAttribute("a", String(std::string(145, 'x')));
    node.SetAttribute("b", String(std::string(55, 'y')));
    node.SetAttribute("c", "zzzzz");
    std::string const first = " a=\"" + std::string(145, 'x') + "\"";
    std::string const second = " b=\"" + std::string(55, 'y') + "\"";
    // "  <tag" is 6 bytes. With the first attribute the line reaches 156, which is under 200, so b
    // follows on the same line and brings it to 216. That is over the limit, so c moves to a new
    // line indented by 7 blanks, the column of a's name.
    EXPECT_EQ(written(node, 2), "  <tag" + first + second + "\r\n       c=\"zzzzz\"/>");

    // A negative limit puts every attribute on its own line; a wrapped name lines up with the first one's column.
    XmlElement small("ab");
    small.SetAttribute("x", "1");
    small.SetAttribute("y", "2");
    // "  <ab" is 5 bytes, so each wrapped name starts after 6 blanks. With indentation -1 nothing
    // wraps, even with a negative limit.
    EXPECT_EQ(written(small, 2, -1), "  <ab\r\n      x=\"1\"\r\n      y=\"2\"/>");
    EXPECT_EQ(written(small, -1, -1), "<ab x=\"1\" y=\"2\"/>");
}

TEST(XmlElement, RootTextElementIsItsTextWithRawLineBreaks)
{
    // An element with an empty tag and the text attribute is a text element. It is written as its
    // text alone, with < escaped and the CRLF left raw.
    XmlElement text("");
    text.SetAttribute(kvx::velmora_xmltextContentAttributeName, "a < b\r\nc");
    EXPECT_TRUE(text.IsTextElement());
    EXPECT_EQ(written(text, 0), "a &lt; b\r\nc");
    EXPECT_EQ(kvx::velmora_xmltextContentAttributeName, String("text"));
}

TEST(XmlElement, DocumentLayouts)
{
    XmlElement root("root");
    root.AddChildElement(element("leaf"))->SetAttribute("k", "v");

    std::string const header = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>";
    // The outputs show the second flag adds the XML header and the first puts everything on one
    // line, separated by blanks, doctype included.
    EXPECT_EQ(root.CreateDocument("", true, true, "UTF-8", 200).ToStdString(),
              header + " <root><leaf k=\"v\"/></root>");
    EXPECT_EQ(root.CreateDocument("<!DOCTYPE root>", true, false, "UTF-8", 200).ToStdString(),
              "<!DOCTYPE root> <root><leaf k=\"v\"/></root>");
    EXPECT_EQ(root.CreateDocument("", false, false, "UTF-8", 200).ToStdString(),
              "<root>\r\n  <leaf k=\"v\"/>\r\n</root>\r\n");

    std::string const document = root.CreateDocument("<?pi x?>", false, true, "ISO-8859-1", 200).ToStdString();
    // The comment starts with the library version and " - ". Only its start and its end " -->" are
    // checked.
    std::string const comment = "<!-- created by " + kvx::LibraryVersion::GetVersionAsString(false).ToStdString() + " - ";
    ASSERT_EQ(document.rfind("<?xml version=\"1.0\" encoding=\"ISO-8859-1\" standalone=\"yes\"?>\r\n\r\n" + comment, 0), 0u)
        << document;
    std::string::size_type const commentEnd = document.find(" -->\r\n\r\n");
    ASSERT_NE(commentEnd, std::string::npos);
    // commentEnd + 8 skips " -->\r\n\r\n", which is eight characters. After it come the doctype
    // line and the indented tree.
    EXPECT_EQ(document.substr(commentEnd + 8), "<?pi x?>\r\n<root>\r\n  <leaf k=\"v\"/>\r\n</root>\r\n");
}

TEST(XmlElement, DocumentsAreWellFormedForAnXmlParser)
{
    if (!testing_support::haveProgram("xmllint"))
        GTEST_SKIP() << "xmllint is not installed";
    XmlElement root("root");
    root.SetAttribute("note", "quote \" amp & lt < line\nbreak \x01");
    XmlElement* mixed = root.AddChildElement(element("mixed"));
    mixed->AddTextElement("text \xc3\xa4 ^ ` \x02 ]]> <tag> & more");
    mixed->AddChildElement(element("inner"));
    mixed->AddTextElement("tail");
    testing_support::TempDir dir;
    // A wrap length of 20 forces attributes to wrap. The texts hold control characters, "]]>" and
    // markup, so xmllint checks that escaping and wrapping still give a well-formed document.
    testing_support::writeFile(dir / "doc.xml", root.CreateDocument("", false, true, "UTF-8", 20).ToStdString());
    EXPECT_EQ(testing_support::runCommand("xmllint --noout '" + (dir / "doc.xml").string() + "'"), 0);
}
