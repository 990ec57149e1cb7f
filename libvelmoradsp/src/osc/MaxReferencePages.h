#pragma once

#include "common/String.h"
#include "common/StringArray.h"
#include "files/File.h"
#include "osc/OscDocumentation.h"
#include "xml/XmlElement.h"

#include <memory>

namespace kvx {

// The reference pages of an object, written from the documentation it carries:
// the host's XML page, a Markdown page and a LaTeX fragment. Descriptions carry
// a small markup (<m>, <o>, <i> around names, <br/> for a line break) that each
// page turns into its own form.
class MaxReferencePages {
public:
    MaxReferencePages() = delete;

    // Writes the LaTeX, Markdown and XML pages into the folder; false when any
    // of them could not be written. A page in the way that is a folder is an
    // exception, and the pages after it are not written.
    static bool GenerateXmlReferencePage(File const& folder, String const& name, String const& digest,
                                         String const& description, String const& seeAlso,
                                         StringArray const& attributeNames, OscDocumentation const& documentation);
    static std::unique_ptr<XmlElement> GenerateXmlReferencePage(String const& name, String const& digest,
                                                                String const& description, String const& seeAlso,
                                                                StringArray const& attributeNames,
                                                                OscDocumentation const& documentation);

    // The text of the XML page for the tree, with the markup as elements.
    static String xmlPageText(XmlElement const& root);

    static std::unique_ptr<XmlElement> generateAttributesElement(StringArray const& attributeNames);
    static std::unique_ptr<XmlElement> generateMethodsElement(OscDocumentation const& documentation);
    static std::unique_ptr<XmlElement> generateSeeAlsoElement(String const& seeAlso);

    static bool attributeShouldBeHidden(String const& attributeName);
    // Empty type, description and digest for a name the table does not know.
    static void getAttributeDescription(String& type, String& description, String& digest,
                                        String const& attributeName);

    // Each returns false when the page could not be written whole; a page
    // already there is then left as it was.
    static bool generateLaTeXReferencePage(File const& folder, String const& name, String const& digest,
                                           String const& description, String const& seeAlso,
                                           StringArray const& attributeNames, OscDocumentation const& documentation);
    static bool generateMarkdownReferencePage(File const& folder, String const& name, String const& digest,
                                              String const& description, String const& seeAlso,
                                              StringArray const& attributeNames,
                                              OscDocumentation const& documentation);

    // The text safe for LaTeX, its markup turned into commands.
    static String cleanForLaTeX(String const& text);
    // The name marks turned into Markdown emphasis; nothing else changes.
    static String cleanForMarkdown(String const& text);

    // The argument types of an entry without one leading "[" and one trailing "]".
    static String argumentText(String const& types);
    static StringArray seeAlsoItems(String const& seeAlso);
};

} // namespace kvx
