/*
 * Builds XML element trees and writes them out as document text. Each element keeps its attributes
 * in first-insertion order and owns its children; a text element is an element with an empty tag
 * name whose text sits in the "text" attribute. CreateDocument collects everything in a memory
 * stream through WriteToStream, which writes the optional header and prolog and then calls
 * writeElementAsText. That method recurses through writeAttributes and writeChildren, and every
 * attribute value and piece of text passes through escapeIllegalXmlChars on the way out.
 */
#include "xml/XmlElement.h"

#include "common/CharPointer_UTF8.h"
#include "common/Date.h"
#include "common/LibraryVersion.h"

#include <array>

namespace kvx {

// AddTextElement stores text under this name, and the writers read it back from there.
String const velmora_xmltextContentAttributeName("text");

namespace {

char const* const lineBreak = "\r\n";

// The -1 indentation of one-line output reaches here and writes nothing.
void writeBlanks(MemoryOutputStream& stream, int count)
{
    if (count > 0)
        stream.WriteRepeatedByte(' ', static_cast<uint64_t>(count));
}

// Code points that XML 1.0 admits neither raw nor as a reference.
bool cannotAppearInXml(uint32_t c) noexcept
{
    // Below 0x20 only tab, LF and CR are allowed.
    if (c < 0x20)
        return c != 0x09 && c != 0x0A && c != 0x0D;
    // Surrogate halves, the two noncharacters FFFE and FFFF, and anything beyond the Unicode
    // range.
    return (c >= 0xD800 && c <= 0xDFFF) || c == 0xFFFE || c == 0xFFFF || c > 0x10FFFF;
}

} // namespace

namespace XmlOutputFunctions {

bool isLegalXmlChar(uint32_t codePoint) noexcept
{
    // Built once. Codes 32 to 126 start out legal and then lose the six specials, while DEL and
    // everything below 32 stay illegal. For example 'a' (97) is legal, '<' is not, and 'é' (233)
    // fails the < 128 test.
    static constexpr std::array<bool, 128> legal = [] {
        std::array<bool, 128> table{};
        for (unsigned int c = 32; c < 127; ++c)
            table[c] = true;
        for (unsigned char c : {'"', '&', '<', '>', '^', '`'})
            table[c] = false;
        return table;
    }();
    return codePoint < 128 && legal[codePoint];
}

void escapeIllegalXmlChars(MemoryOutputStream& stream, String const& text, bool escapeLineBreaks)
{
    CharPointer_UTF8 position = text.GetCharPointer();
    for (;;) {
        // Decodes one UTF-8 code point; a zero code point ends the output.
        uint32_t const c = position.ReadAndAdvance();
        if (c == 0)
            return;
        if (isLegalXmlChar(c)) {
            stream << static_cast<char>(c);
            continue;
        }
        // Only these four get named entities. '^' and '`' fall through to a numeric reference, so
        // '^' becomes "&#94;".
        switch (c) {
        case '"': stream << "&quot;"; continue;
        case '&': stream << "&amp;"; continue;
        case '<': stream << "&lt;"; continue;
        case '>': stream << "&gt;"; continue;
        // Only attribute values ask for escaped line breaks. Text children in writeChildren ask
        // too, while a lone text element written by writeElementAsText keeps them raw.
        case '\n':
        case '\r':
            if (escapeLineBreaks)
                stream << (c == '\n' ? "&#xA;" : "&#xD;");
            else
                stream << static_cast<char>(c);
            continue;
        default: break;
        }
        // A reference to such a character would make the whole document
        // unreadable; the replacement character keeps it well-formed.
        uint32_t const shown = cannotAppearInXml(c) ? 0xFFFDu : c;
        // A decimal reference. For example 'é' gives "&#233;", a tab gives "&#9;", and 0x01 gives
        // "&#65533;".
        stream << "&#" << String(static_cast<unsigned int>(shown)) << ";";
    }
}

} // namespace XmlOutputFunctions

// A null name becomes the empty tag, which makes the element a text element.
XmlElement::XmlElement(char const* name) : tagName(name != nullptr ? name : "") {}

XmlElement::~XmlElement() = default;

void XmlElement::SetAttribute(String const& name, String const& value)
{
    // A linear search by name; the first match is updated in place.
    for (Attribute& attribute : attributes)
        if (attribute.name == name) {
            attribute.value = value;
            return;
        }
    attributes.push_back({name, value});
}

String XmlElement::GetStringAttribute(String const& name) const
{
    for (Attribute const& attribute : attributes)
        if (attribute.name == name)
            return attribute.value;
    return {};
}

void XmlElement::AddChildElement(XmlElement* child)
{
    // A null pointer becomes an empty unique_ptr, which the other overload ignores.
    AddChildElement(std::unique_ptr<XmlElement>(child));
}

XmlElement* XmlElement::AddChildElement(std::unique_ptr<XmlElement> child)
{
    if (child == nullptr)
        return nullptr;
    children.push_back(std::move(child));
    // The pointer stays valid while the parent lives, because the vector holds unique_ptrs and
    // growing it does not move the elements.
    return children.back().get();
}

void XmlElement::AddTextElement(String const& text)
{
    auto element = std::make_unique<XmlElement>("");
    element->SetAttribute(velmora_xmltextContentAttributeName, text);
    AddChildElement(std::move(element));
}

XmlElement const* XmlElement::GetChildElement(unsigned long index) const noexcept
{
    // An index past the end gives null.
    return index < children.size() ? children[index].get() : nullptr;
}

String XmlElement::CreateDocument(String const& prolog, bool allOnOneLine, bool withHeader, String const& encoding,
                                  int lineWrapLength) const
{
    MemoryOutputStream stream(2048);
    WriteToStream(stream, prolog, allOnOneLine, withHeader, encoding, lineWrapLength);
    return stream.ConvertToUTF8();
}

void XmlElement::WriteToStream(MemoryOutputStream& stream, String const& prolog, bool allOnOneLine, bool withHeader,
                               String const& encoding, int lineWrapLength) const
{
    // In multi-line mode the header is followed by a comment carrying the version and the current
    // date, so two calls can give different text.
    if (withHeader) {
        stream << "<?xml version=\"1.0\" encoding=\"" << encoding << "\" standalone=\"yes\"?>";
        if (allOnOneLine)
            stream << ' ';
        else
            stream << lineBreak << lineBreak << "<!-- created by " << LibraryVersion::GetVersionAsString(false) << " - "
                   << Date::GetCurrentReadableDate() << " -->" << lineBreak << lineBreak;
    }
    if (prolog.IsNotEmpty()) {
        stream << prolog;
        if (allOnOneLine) {
            stream << ' ';
            writeElementAsText(stream, -1, lineWrapLength);
            return;
        }
        stream << lineBreak;
    }
    // -1 selects one-line layout and 0 selects indented layout from column 0; only the indented
    // document ends with a line break.
    if (allOnOneLine) {
        writeElementAsText(stream, -1, lineWrapLength);
        return;
    }
    writeElementAsText(stream, 0, lineWrapLength);
    stream << lineBreak;
}

void XmlElement::writeElementAsText(MemoryOutputStream& stream, int indentation, int lineWrapLength) const
{
    bool const indented = indentation >= 0;
    writeBlanks(stream, indentation);
    // Text is written bare, with its line breaks left raw.
    if (IsTextElement()) {
        XmlOutputFunctions::escapeIllegalXmlChars(stream, GetStringAttribute(velmora_xmltextContentAttributeName), false);
        return;
    }
    stream << '<' << tagName;
    writeAttributes(stream, indentation, lineWrapLength);
    if (!children.empty()) {
        writeChildren(stream, indentation, lineWrapLength);
        return;
    }
    // An element with attributes but no children closes itself with "/>".
    if (!attributes.empty()) {
        stream << "/>";
        return;
    }
    // An element with neither attributes nor children gets a separate end tag: "<g></g>" on one
    // line, or the end tag on the next line at the same column when indented.
    stream << '>';
    if (indented) {
        stream << lineBreak;
        writeBlanks(stream, indentation);
    }
    stream << "</" << tagName << '>';
}

void XmlElement::writeAttributes(MemoryOutputStream& stream, int indentation, int lineWrapLength) const
{
    bool const indented = indentation >= 0;
    // The column where wrapped attributes continue: indentation plus '<' plus the tag name. For
    // "path" at indentation 2 that is 2+1+4=7 blanks, so each wrapped attribute's leading blank
    // lines up under the first one.
    int const continuation = indentation + static_cast<int>(tagName.Length()) + 1;
    int64_t width = 0;
    for (Attribute const& attribute : attributes) {
        // The test comes before each attribute, so a line can overrun the limit by one attribute.
        // With a limit of 20 and 15-byte attributes, two share a line and the third wraps. A
        // negative limit breaks even before the first attribute, and one-line mode never wraps.
        if (indented && width > lineWrapLength) {
            stream << lineBreak;
            writeBlanks(stream, continuation);
            width = 0;
        }
        int64_t const start = stream.GetPosition();
        stream << ' ' << attribute.name << "=\"";
        XmlOutputFunctions::escapeIllegalXmlChars(stream, attribute.value, true);
        stream << '"';
        // Width is measured from stream positions, so escapes count at their written length.
        width += stream.GetPosition() - start;
    }
}

void XmlElement::writeChildren(MemoryOutputStream& stream, int indentation, int lineWrapLength) const
{
    bool const indented = indentation >= 0;
    stream << '>';
    // Records whether the previous child was text, so that no line break or indentation is pushed
    // into text.
    bool lastWasText = false;
    for (auto const& child : children) {
        // Text children are written inline, with line breaks as references.
        if (child->IsTextElement()) {
            XmlOutputFunctions::escapeIllegalXmlChars(
                stream, child->GetStringAttribute(velmora_xmltextContentAttributeName), true);
            lastWasText = true;
            continue;
        }
        if (!indented) {
            child->writeElementAsText(stream, -1, lineWrapLength);
        } else if (lastWasText) {
            // Right after text, a line break would add a blank to the text.
            child->writeElementAsText(stream, 0, lineWrapLength);
        } else {
            // Otherwise each child starts a new line, two blanks deeper than this element.
            stream << lineBreak;
            child->writeElementAsText(stream, indentation + 2, lineWrapLength);
        }
        lastWasText = false;
    }
    // After trailing text the end tag follows the text directly, so "<a>hi</a>" stays on one line.
    if (indented && !lastWasText) {
        stream << lineBreak;
        writeBlanks(stream, indentation);
    }
    stream << "</" << tagName << '>';
}

} // namespace kvx
