#pragma once

#include "common/String.h"
#include "memory/MemoryOutputStream.h"

#include <memory>
#include <vector>

namespace kvx {

// The attribute that holds the text of a text element (an element without a tag name).
extern String const velmora_xmltextContentAttributeName;

// A write-only XML tree: elements with attributes, child elements and text,
// turned into one document text by a single serialiser. Two callers depend on
// its exact layout (the built-in icons and the reference pages): lines end
// with CR LF on every platform, one indentation step is two blanks, and text
// outside printable ASCII is written as decimal character references.
class XmlElement {
public:
    explicit XmlElement(char const* tagName);
    ~XmlElement();

    XmlElement(XmlElement const&) = delete;
    XmlElement& operator=(XmlElement const&) = delete;

    // An existing name keeps its place and takes the new value; a new name is appended.
    void SetAttribute(String const& name, String const& value);
    // The empty text when there is no such attribute.
    String GetStringAttribute(String const& name) const;

    // Appends the child and takes ownership of it; null is ignored.
    void AddChildElement(XmlElement* child);
    // The same, handing back the child so that it can be filled in place.
    XmlElement* AddChildElement(std::unique_ptr<XmlElement> child);
    void AddTextElement(String const& text);

    String CreateDocument(String const& prolog, bool allOnOneLine, bool withHeader, String const& encoding,
                          int lineWrapLength) const;
    void WriteToStream(MemoryOutputStream& stream, String const& prolog, bool allOnOneLine, bool withHeader,
                       String const& encoding, int lineWrapLength) const;

    bool IsTextElement() const noexcept { return tagName.IsEmpty(); }
    String const& GetTagName() const noexcept { return tagName; }
    unsigned long GetNumChildElements() const noexcept { return children.size(); }
    XmlElement const* GetChildElement(unsigned long index) const noexcept;

    // Indentation n >= 0 lays the element out on indented lines from column n;
    // -1 writes it all on one line.
    void writeElementAsText(MemoryOutputStream& stream, int indentation, int lineWrapLength) const;

private:
    struct Attribute {
        String name;
        String value;
    };

    void writeAttributes(MemoryOutputStream& stream, int indentation, int lineWrapLength) const;
    void writeChildren(MemoryOutputStream& stream, int indentation, int lineWrapLength) const;

    // Declared in this order so that children go first, then attributes, then the name.
    String tagName;
    std::vector<Attribute> attributes;
    std::vector<std::unique_ptr<XmlElement>> children;
};

namespace XmlOutputFunctions {
// Printable ASCII other than the six characters that are always escaped.
bool isLegalXmlChar(uint32_t codePoint) noexcept;
// Writes the text with XML's escapes; line breaks become references when asked.
void escapeIllegalXmlChars(MemoryOutputStream& stream, String const& text, bool escapeLineBreaks);
} // namespace XmlOutputFunctions

} // namespace kvx
