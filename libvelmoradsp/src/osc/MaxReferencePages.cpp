/*
 * Builds an object's reference page in three forms (an XML page for the host, a LaTeX section and
 * a Markdown page) and writes each into a folder. Each page is built from the object's name,
 * texts, attribute names and OSC documentation entries. Attribute texts come from a fixed table
 * looked up by name, and host-side attributes are filtered out. The inline marks of the
 * descriptions become XML elements, LaTeX groups or Markdown asterisks; when the marks are
 * unbalanced, they stay plain text. The folder-taking GenerateXmlReferencePage writes the LaTeX
 * and Markdown pages first, then the XML, and returns true only when all three were written.
 */
#include "osc/MaxReferencePages.h"

#include "files/BinaryFile.h"
#include "memory/MemoryOutputStream.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace kvx {

namespace {

// ---- The attribute table ------------------------------------------------------------------

constexpr char const* channelText =
    " channels of the object. This  attribute must be set in the object box, when the object is instantiated; it "
    "can not be later set with a message (or <o>attrui</o> or inspector), since  the number of signal inlets or "
    "outlets can not be changed dynamically.";
// Each second text starts with " </m>" because it follows the attribute name repeated, which the
// first text leaves after an open "<m> ".
constexpr char const* boxText =
    " </m> attribute cannot be set via message, <o>attrui</o> or inspector; it must be typed directly within the "
    "object box.";
// Ends in "The <m> " so that the name and then matrixText follow, giving two sentences about the
// same attribute.
constexpr char const* reverberatorText =
    " </m> attribute represents the number of internal channels of the artificial reverberator. <br/> Kelt uses a "
    "Feedback Delay Network (FDN) reverberator engine. <br/> Basically this can be seen as an array of delay lines "
    "which are fed back into a mixing matrix. The <m> ";
constexpr char const* matrixText =
    " </m> attributes represents the size of the feedback matrix. <br/> Choosing the size of this matrix is a "
    "trade-off between CPU consumption and the echo density. <br/> Increasing the size of the matrix will generate "
    "a densier reverb tail at the expense of a higher CPU load. <br/> A typical value of 8 is a good compromise "
    "between CPU load and natural sounding reverb. A value of 16 may be useful especially when dealing with a very "
    "long reverberation time or with very percussive sound (where a smaller FDN might sometimes sounds too poor). "
    "<br/> It is recommended not to use a value below 6. ";
constexpr char const* initialStateText =
    " </m> attribute can be used to specify the initial state of the object. You should provide a list of "
    "comma-separated OSC commands. The list of messages should be quoted (with double quote character \"). This "
    "is similar to sending the list of commands via <o>loadbang</o> or <o>loadmess</o>.<br/> Have a look at the "
    "<i>kelt5.tuto-osc-3.maxpat</i> example for further details.<br/> Note that the <m> ";
constexpr char const* sourceModeText =
    " </m> attribute is used to specify the \"input type\" of each source. <o>kelt5.kelt~</o> supports mono and "
    "stereo input sources.<br/><br/> Note that the <m> ";
constexpr char const* syntaxText =
    " </m> attribute cannot be set via message, <o>attrui</o> or inspector; it must be typed directly within the "
    "object box.<br/><br/>Possible syntax:<br/>@mode \"mono\" : all sources are mono (default)<br/>@mode "
    "\"stereo\" : all sources are stereo<br/>@mode \"mono mono stereo\" : a list of modes for each of the 3 "
    "sources<br/>You can also use the shorthand notation : @mode \"m m s\"<br/>@mode \"mono 2 stereo 1\" : 2 mono "
    "sources, followed by 1 stereo source<br/>You can also use the shorthand notation : @mode \"m 2 s 1\"";
// Appended by fixedRow after the number sentence of the attributes fixed at creation.
constexpr char const* fixedAtCreation = " It can not be changed dynamically (via message or <o>attrui</o> or inspector).";

// A row of the table. With a second text the name stands again between the two;
// a row without prefix is its first text alone.
struct AttributeRow {
    // Every name the row answers to; a lookup takes the first row listing the name.
    std::vector<std::string_view> names;
    char const* type;
    // A std::string because channelRow and fixedRow build these texts at run time.
    std::string first;
    // Null when the row has a single text.
    char const* second;
    // When false, the description is the first text alone, without the leading "The <m> name".
    bool prefixed;
    char const* digest;
};

// channelRow("input") gives " </m> attribute represents the number of input channels of the
// object...", since channelText starts with " channels".
std::string channelRow(char const* kind)
{
    return std::string(" </m> attribute represents the number of ") + kind + channelText;
}

// fixedRow("of rows") gives " </m> attribute represents the number of rows. It can not be changed
// dynamically...".
std::string fixedRow(char const* what)
{
    return std::string(" </m> attribute represents the number ") + what + "." + fixedAtCreation;
}

std::vector<AttributeRow> const& attributeRows()
{
    // Built on the first call and shared by later ones. No name appears in two rows, so the order
    // of the rows decides no lookup.
    static std::vector<AttributeRow> const rows{
        {{"inputs", "inlets", "sources"}, "int", channelRow("input"), nullptr, true, "number of input channels"},
        {{"outputs", "outlets", "speakers"}, "int", channelRow("output"), nullptr, true, "number of output channels"},
        {{"channels"}, "int", channelRow("input and output"), nullptr, true, "number of input and output channels"},
        {{"rows"}, "int", fixedRow("of rows"), nullptr, true, "number of rows"},
        {{"cols"}, "int", fixedRow("of columns"), nullptr, true, "number of columns"},
        {{"rooms"}, "int", fixedRow("of shared late reverbs"), nullptr, true, "number of shared late reverbs"},
        {{"bands"}, "int", fixedRow("frequency bands"), nullptr, true, "number of frequency bands"},
        {{"internals"}, "int", reverberatorText, matrixText, true, "number of internal (reverberation) channels"},
        {{"order"},
         "int",
         " </m> attribute represents the Ambisonic order of the stream. <br/>For 2D Ambisonic, the number of "
         "components is (2 x order + 1).<br/>For 3D Ambisonic, the number of components is (order+1) x (order+1).",
         nullptr, true, "Ambisonic order of the stream"},
        {{"beams"}, "int", " </m> attribute represents the number of beamforming voices.", nullptr, true,
         "number of beamforming voices"},
        {{"dimension"}, "int", " </m> attribute represents the dimension of the Ambisonic stream: either 2D or 3D.",
         nullptr, true, "dimension of the Ambisonic stream"},
        {{"embed"},
         "boolean",
         " </m> attribute allows to store the state of the object within the patcher. The complete state of the "
         "object is stored whenever the patcher is saved to disk. Upon loading the patcher or copying the object "
         "box, the state is restored.",
         nullptr, true, "store state within the patcher"},
        {{"port"}, "int", "Port number.", nullptr, false, "port number"},
        {{"ip"}, "string", "IP address.", nullptr, false, "IP address"},
        {{"mc"},
         "int",
         " </m> attribute enables multichannel patch-cord for this object (compatible with Max8 or higher). Note "
         "that the <m> ",
         boxText, true, "multichannel patch-cord"},
        {{"initwith"}, "string", initialStateText, boxText, true, "initial state of the object"},
        {{"mode"}, "string", sourceModeText, syntaxText, true, "source mode"},
        {{"parameter_enable"},
         "boolean",
         " </m> attribute is used for compatibility with Max snapshots. It can also be used to store the initial "
         "state of the object (see 'Initial Enable' in the Max inspector).",
         nullptr, true, "compatibility with snapshots"},
    };
    return rows;
}

// Left off every page, matched exactly. The declared size equals the 47 names listed; adding a
// name means raising it, since more initialisers than the size do not compile.
constexpr std::array<std::string_view, 47> hiddenAttributes{
    "annotation", "background", "canhilite", "description", "drawfirstin", "drawinlast", "droprole",
    "editactive", "growboth", "growy", "hidden", "hint", "hinttrack", "id", "ignoreclick", "jspainterfile",
    "maxclass", "maxfilename", "mousedragdelta", "numinlets", "numoutlets", "nextobject", "nogrow", "object",
    "opaque", "outlettype", "paintoverchildren", "patcher", "patching_position", "patching_rect",
    "patching_size", "position", "presentation", "presentation_position", "presentation_rect",
    "presentation_size", "prevobject", "prototypename", "rect", "size", "textfield", "useimagebuffer",
    "varname", "annotation_name", "##parameter_hasminmax##", "##parameter_minmax##", "parameter_mappable"};

// ---- The inline markup of the descriptions ------------------------------------------------

constexpr std::array<std::string_view, 7> markupTags{"<m>", "</m>", "<o>", "</o>", "<i>", "</i>", "<br/>"};

// The tag of the markup at the position, or empty.
std::string_view markupTagAt(std::string const& text, std::size_t position)
{
    // compare clips the substring at the end of the text, so a tag cut short by the end does not
    // match.
    for (std::string_view tag : markupTags)
        if (text.compare(position, tag.size(), tag) == 0)
            return tag;
    return {};
}

// True when every name mark of the text is closed by its own kind, in order:
// only then can the marks become elements or braces without breaking the page.
bool marksAreBalanced(std::string const& text)
{
    // Stack of the letters of the open marks: 'm', 'o' or 'i'.
    std::vector<char> open;
    // Steps from each '<' to the next; a '<' that starts no known tag is skipped, and so is
    // "<br/>", which closes nothing.
    for (std::size_t at = text.find('<'); at != std::string::npos; at = text.find('<', at + 1)) {
        std::string_view const tag = markupTagAt(text, at);
        if (tag.empty() || tag == "<br/>")
            continue;
        // For an opening tag the letter is tag[1]; for a closing tag tag[1] is '/' and the letter
        // is tag[2]. For example, "<m>a<o>b</m>" pushes m and o, and then "</m>" meets 'o' on top,
        // which returns false.
        if (tag[1] != '/')
            open.push_back(tag[1]);
        else if (open.empty() || open.back() != tag[2])
            return false;
        else
            open.pop_back();
    }
    // A mark left open also counts as unbalanced: "<m>x" gives false.
    return open.empty();
}

// The markup that the XML page keeps as elements is handed to the writer with
// private-use stand-ins for its angle brackets, so that the writer's escaping
// of every other "<" and "&" stays in force and the stand-ins can be turned
// back afterwards.
constexpr char const* markOpen = "\xEE\x80\x80";  // U+E000
constexpr char const* markClose = "\xEE\x80\x81"; // U+E001
constexpr char const* markOpenReference = "&#57344;";
constexpr char const* markCloseReference = "&#57345;";

String withMarkupForXml(String const& text)
{
    std::string const& in = text.ToStdString();
    // Balance is judged once for the whole text, so one stray mark leaves every mark of the text
    // as plain text.
    bool const balanced = marksAreBalanced(in);
    std::string out;
    out.reserve(in.size());
    for (std::size_t at = 0; at < in.size();) {
        if (in.compare(at, 3, markOpen) == 0 || in.compare(at, 3, markClose) == 0) {
            out += "\xEF\xBF\xBD"; // a stand-in of the input itself must not become markup
            at += 3;
            continue;
        }
        std::string_view const tag = in[at] == '<' ? markupTagAt(in, at) : std::string_view();
        // With unbalanced marks only "<br/>" becomes markup; every other tag stays text and is
        // escaped by the writer.
        if (!tag.empty() && (balanced || tag == "<br/>")) {
            out += markOpen;
            // Strips the angle brackets, so "</m>" is passed on as "/m" and "<br/>" as "br/".
            out += tag.substr(1, tag.size() - 2);
            out += markClose;
            at += tag.size();
            continue;
        }
        // Any other byte is copied as is, including each byte of a multibyte character.
        out += in[at++];
    }
    return String(std::move(out));
}

// An empty text gives an element without a text child.
void addTextChild(XmlElement& parent, char const* tag, String const& text)
{
    auto element = std::make_unique<XmlElement>(tag);
    if (text.IsNotEmpty())
        element->AddTextElement(withMarkupForXml(text));
    parent.AddChildElement(std::move(element));
}

// One character of text in LaTeX.
void appendForLaTeX(std::string& out, std::string const& in, std::size_t& at)
{
    // Consumes one or two bytes and advances at past them.
    char const c = in[at];
    // Only these two two-byte sequences get an accent command (backslash, quote, then a or o); any
    // other byte of a multibyte character is copied through the default case.
    if (in.compare(at, 2, "\xC3\xA4") == 0 || in.compare(at, 2, "\xC3\xB6") == 0) {
        out += "\\\"";
        out += in[at + 1] == '\xA4' ? 'a' : 'o';
        at += 2;
        return;
    }
    // The position moves before the switch, so each case only appends.
    ++at;
    switch (c) {
    case '~': out += "$\\sim$\\xspace"; return;
    case '_': out += "\\_"; return;
    case '&': out += "\\&"; return;
    case '%': out += "\\%"; return;
    case '#': out += "\\#"; return;
    case '$': out += "\\$"; return;
    case '{': out += "\\{"; return;
    case '}': out += "\\}"; return;
    case '^': out += "\\^{}"; return;
    // Math forms need no text-companion font, whatever the document's encoding.
    case '\\': out += "$\\backslash$"; return;
    case '<': out += "$<$"; return;
    case '>': out += "$>$"; return;
    // Plain characters, including spaces and letters, pass through unchanged.
    default: out += c; return;
    }
}

// cleanForLaTeX, with every occurrence of the bold name set in bold.
String latexText(String const& text, String const& boldName)
{
    std::string const& in = text.ToStdString();
    std::string const& bold = boldName.ToStdString();
    // Balance is judged on the whole text before any conversion.
    bool const balanced = marksAreBalanced(in);
    std::string out;
    // Reserves a quarter extra for the escapes; this is only a size hint.
    out.reserve(in.size() + in.size() / 4);
    for (std::size_t at = 0; at < in.size();) {
        // The bold name is tried first at each position, so marks inside it are not converted. The
        // name is escaped by the recursive call with an empty bold name: "foo~" in "use foo~ now"
        // becomes "use \textbf{foo$\sim$\xspace} now".
        if (!bold.empty() && in.compare(at, bold.size(), bold) == 0) {
            out += "\\textbf{";
            out += latexText(boldName, String()).ToStdString();
            out += '}';
            at += bold.size();
            continue;
        }
        std::string_view const tag = in[at] == '<' ? markupTagAt(in, at) : std::string_view();
        // "<br/>" always becomes a line break, whether or not the marks are balanced.
        if (tag == "<br/>") {
            out += "\\newline ";
            at += tag.size();
            continue;
        }
        // Each balanced opening mark starts a \texttt group and each closing mark ends one, so
        // <m>, <o> and <i> all come out in typewriter type. Unbalanced marks fall through and are
        // escaped character by character, '<' becoming "$<$".
        if (!tag.empty() && balanced) {
            out += tag[1] == '/' ? "}" : "\\texttt{";
            at += tag.size();
            continue;
        }
        appendForLaTeX(out, in, at);
    }
    return String(std::move(out));
}

// The page goes to a temporary file first, so a failed write leaves the old page.
bool writePage(File const& file, MemoryOutputStream const& page)
{
    return BinaryFile::WriteData(page, file, Overwrite(Overwrite::MoveOldToTrash));
}

// The page's file, or the empty file when the folder is not there to take it.
File pageFile(File const& folder, String const& fileName)
{
    // Callers return false on the empty file without writing anything.
    if (!folder.IsDirectory())
        return File();
    File const file = File::Combine(folder, fileName);
    file.checkOverwrite(Overwrite(Overwrite::MoveOldToTrash));
    return file;
}

} // namespace

// ---- Attributes -------------------------------------------------------------------------------

bool MaxReferencePages::attributeShouldBeHidden(String const& attributeName)
{
    std::string const& name = attributeName.ToStdString();
    // rfind with start position 0 checks only position 0, so it is a starts-with test for
    // "_parameter_".
    if (name.rfind("_parameter_", 0) == 0)
        return true;
    return std::find(hiddenAttributes.begin(), hiddenAttributes.end(), name) != hiddenAttributes.end();
}

void MaxReferencePages::getAttributeDescription(String& type, String& description, String& digest,
                                                String const& attributeName)
{
    // Cleared first, so an unknown name leaves all three outputs empty.
    type = String();
    description = String();
    digest = String();
    std::string const& name = attributeName.ToStdString();
    for (AttributeRow const& row : attributeRows()) {
        if (std::find(row.names.begin(), row.names.end(), name) == row.names.end())
            continue;
        type = row.type;
        digest = row.digest;
        // Rows without prefix, "port" and "ip", give their text alone.
        if (!row.prefixed) {
            description = String(row.first);
            return;
        }
        // "inputs" gives "The <m> inputs </m> attribute represents the number of input
        // channels...". For "internals" the name appears again between the two texts, which gives
        // two sentences that each open with "The <m> internals".
        std::string text = "The <m> " + name + row.first;
        if (row.second != nullptr)
            text += name + row.second;
        description = String(std::move(text));
        return;
    }
}

// ---- Shared pieces ------------------------------------------------------------------------------

String MaxReferencePages::argumentText(String const& types)
{
    // Removes at most one bracket at each end: "[fi]" gives "fi", and an empty string stays empty.
    std::string text = types.ToStdString();
    if (!text.empty() && text.front() == '[')
        text.erase(0, 1);
    if (!text.empty() && text.back() == ']')
        text.pop_back();
    return String(std::move(text));
}

StringArray MaxReferencePages::seeAlsoItems(String const& seeAlso)
{
    StringArray items = StringArray::SplitString(seeAlso, ',', false);
    // Trims the spaces left by the split, so "a, b" gives "a" and "b".
    items.RemoveLeadingAndTrailingSpacesForEachItem();
    return items;
}

// ---- The XML page -------------------------------------------------------------------------------

std::unique_ptr<XmlElement> MaxReferencePages::generateAttributesElement(StringArray const& attributeNames)
{
    auto list = std::make_unique<XmlElement>("attributelist");
    for (String const& name : attributeNames) {
        // Hidden names are skipped; unknown names are still listed, with an empty type,
        // description and digest.
        if (attributeShouldBeHidden(name))
            continue;
        String type, description, digest;
        getAttributeDescription(type, description, digest, name);
        auto attribute = std::make_unique<XmlElement>("attribute");
        attribute->SetAttribute("name", name);
        attribute->SetAttribute("type", type);
        // Every listed attribute is marked settable, gettable and sizable with "1".
        for (char const* access : {"set", "get", "size"})
            attribute->SetAttribute(access, "1");
        addTextChild(*attribute, "description", description);
        addTextChild(*attribute, "digest", digest);
        list->AddChildElement(std::move(attribute));
    }
    return list;
}

std::unique_ptr<XmlElement> MaxReferencePages::generateMethodsElement(OscDocumentation const& documentation)
{
    auto list = std::make_unique<XmlElement>("methodlist");
    for (unsigned long index = 0; index < documentation.GetNumEntries(); ++index) {
        OscDocumentation::Entry const& entry = documentation.GetEntry(index);
        auto method = std::make_unique<XmlElement>("method");
        method->SetAttribute("name", entry.GetPattenAsString());
        String const arguments = argumentText(entry.types);
        // The arglist appears only when the types are not empty once their brackets are removed.
        if (arguments.IsNotEmpty()) {
            auto arglist = std::make_unique<XmlElement>("arglist");
            auto arg = std::make_unique<XmlElement>("arg");
            arg->SetAttribute("type", arguments);
            arglist->AddChildElement(std::move(arg));
            method->AddChildElement(std::move(arglist));
        }
        // Moves each " Possible values: " list onto a new line, dropping the space before it.
        String description = entry.description.Replacing(" Possible values: ", "<br/>Possible values: ");
        if (description.IsNotEmpty() && !description.EndsWith('.'))
            description.Append('.');
        addTextChild(*method, "description", description);
        // The digest is added only when it is not empty, whereas the description element is always
        // present.
        if (entry.digest.IsNotEmpty())
            addTextChild(*method, "digest", entry.digest);
        list->AddChildElement(std::move(method));
    }
    return list;
}

std::unique_ptr<XmlElement> MaxReferencePages::generateSeeAlsoElement(String const& seeAlso)
{
    auto list = std::make_unique<XmlElement>("seealsolist");
    // An empty seeAlso gives an empty list. Otherwise the fixed overview entry is appended after
    // the object's own items.
    if (seeAlso.IsEmpty())
        return list;
    StringArray items = seeAlsoItems(seeAlso);
    items.PushBack("kelt5.overview");
    for (String const& item : items) {
        auto element = std::make_unique<XmlElement>("seealso");
        element->SetAttribute("name", item);
        list->AddChildElement(std::move(element));
    }
    return list;
}

std::unique_ptr<XmlElement> MaxReferencePages::GenerateXmlReferencePage(String const& name, String const& digest,
                                                                       String const& description,
                                                                       String const& seeAlso,
                                                                       StringArray const& attributeNames,
                                                                       OscDocumentation const& documentation)
{
    auto root = std::make_unique<XmlElement>("c74object");
    root->SetAttribute("name", name);
    root->SetAttribute("module", "kelt5");
    addTextChild(*root, "digest", digest);
    // Wraps every occurrence of the name in <o> marks, which become elements when the
    // description's marks are balanced. An empty name skips the replacement.
    addTextChild(*root, "description",
                 name.IsEmpty() ? description : description.Replacing(name, "<o>" + name + "</o>"));
    // Empty inlet, outlet and argument lists.
    for (char const* empty : {"inletlist", "outletlist", "objarglist"})
        root->AddChildElement(std::make_unique<XmlElement>(empty));
    root->AddChildElement(generateAttributesElement(attributeNames));
    root->AddChildElement(generateMethodsElement(documentation));
    root->AddChildElement(generateSeeAlsoElement(seeAlso));
    return root;
}

String MaxReferencePages::xmlPageText(XmlElement const& root)
{
    String text = root.CreateDocument("<?xml-stylesheet href=\"./_c74_ref.xsl\" type=\"text/xsl\"?>\n\n", false,
                                      true, "UTF-8", 200);
    text.Replace(markOpenReference, "<");
    text.Replace(markCloseReference, ">");
    // Turns these two numeric references back into their raw bytes, the same two sequences that
    // appendForLaTeX accents.
    text.Replace("&#246;", "\xC3\xB6");
    text.Replace("&#228;", "\xC3\xA4");
    return text;
}

bool MaxReferencePages::GenerateXmlReferencePage(File const& folder, String const& name, String const& digest,
                                                 String const& description, String const& seeAlso,
                                                 StringArray const& attributeNames,
                                                 OscDocumentation const& documentation)
{
    // Both of these pages are attempted first, whatever the XML outcome, and neither failure stops
    // the other.
    bool const latexWritten =
        generateLaTeXReferencePage(folder, name, digest, description, seeAlso, attributeNames, documentation);
    bool const markdownWritten =
        generateMarkdownReferencePage(folder, name, digest, description, seeAlso, attributeNames, documentation);

    auto const root = GenerateXmlReferencePage(name, digest, description, seeAlso, attributeNames, documentation);
    File const file = pageFile(folder, name + ".maxref.xml");
    String const text = xmlPageText(*root);
    // A missing folder or an empty document returns false here, without writing the XML and
    // whatever the other two pages returned.
    if (file.IsEmpty() || text.IsEmpty())
        return false;
    bool const xmlWritten =
        BinaryFile::WriteData(text.GetCString(), text.Length(), file, Overwrite(Overwrite::MoveOldToTrash));
    return latexWritten && markdownWritten && xmlWritten;
}

// ---- The LaTeX page -----------------------------------------------------------------------------

String MaxReferencePages::cleanForLaTeX(String const& text)
{
    return latexText(text, String());
}

bool MaxReferencePages::generateLaTeXReferencePage(File const& folder, String const& name, String const& digest,
                                                   String const& description, String const& seeAlso,
                                                   StringArray const& attributeNames,
                                                   OscDocumentation const& documentation)
{
    // A "~" becomes "_tilda" in the file name only: "foo~" gives "foo_tilda.tex".
    File const file = pageFile(folder, (name + ".tex").Replacing("~", "_tilda"));
    if (file.IsEmpty())
        return false;
    String const title = cleanForLaTeX(name) + " \\hspace{1cm} " + cleanForLaTeX(digest);
    String const& N = String::NewLine();

    MemoryOutputStream page;
    page << "\\section*{" << title << "}" << N;
    page << "\\addcontentsline{toc}{section}{" << title << "}" << N;
    page << N;
    page << "\\subsection*{\\textcolor{gray}{description}}" << N;
    // Only the description gets the bold name; attribute texts and method descriptions go through
    // cleanForLaTeX.
    page << latexText(description, name) << N;
    page << N;
    page << "\\subsection*{\\textcolor{gray}{attributes}}" << N;
    page << N;
    for (String const& attribute : attributeNames) {
        if (attributeShouldBeHidden(attribute))
            continue;
        String type, text, unused;
        getAttributeDescription(type, text, unused, attribute);
        page << N;
        page << "\\subsubsection*{@" << cleanForLaTeX(attribute) << "     [" << cleanForLaTeX(type) << "]}" << N;
        page << cleanForLaTeX(text) << N;
    }
    page << N;
    page << "\\subsection*{\\textcolor{gray}{methods}}" << N;
    page << N;
    for (unsigned long index = 0; index < documentation.GetNumEntries(); ++index) {
        OscDocumentation::Entry const& entry = documentation.GetEntry(index);
        String const arguments = argumentText(entry.types);
        // Gives "\texttt{pattern  [args] } :  description\newline", or "\texttt{pattern}   :
        // description\newline" when there are no arguments.
        page << "\\texttt{" << cleanForLaTeX(entry.GetPattenAsString());
        if (arguments.IsNotEmpty())
            page << "  [" << cleanForLaTeX(arguments) << "] }" << " :  ";
        else
            page << "}" << "   :  ";
        page << cleanForLaTeX(entry.description) << "\\newline" << N;
    }
    page << "\\subsection*{\\textcolor{gray}{see also}}" << N;
    page << N;
    StringArray const items = seeAlsoItems(seeAlso);
    // The list is written only when there are items, since LaTeX rejects an itemize environment
    // without \item.
    if (items.Size() > 0) {
        page << "\\begin{itemize}" << N;
        page << "\\setlength{\\parskip}{0pt}" << N;
        page << "\\setlength{\\itemsep}{0pt plus 1pt}" << N;
        for (String const& item : items)
            page << "\\item " << cleanForLaTeX(item) << N;
        page << "\\end{itemize}" << N;
    }
    return writePage(file, page);
}

// ---- The Markdown page --------------------------------------------------------------------------

String MaxReferencePages::cleanForMarkdown(String const& text)
{
    String result = text;
    // The spaced forms are replaced first, so "<m> gain </m>" gives "*gain*" rather than "* gain
    // *", which Markdown would not emphasise. "<br/>" is left as is.
    for (char const* mark : {"<m> ", " </m>", "<m>", "</m>", "<o> ", " </o>", "<o>", "</o>", "<i> ", " </i>",
                             "<i>", "</i>"})
        result = result.Replacing(mark, "*");
    return result;
}

bool MaxReferencePages::generateMarkdownReferencePage(File const& folder, String const& name, String const& digest,
                                                      String const& description, String const& seeAlso,
                                                      StringArray const& attributeNames,
                                                      OscDocumentation const& documentation)
{
    File const file = pageFile(folder, name + ".md");
    if (file.IsEmpty())
        return false;
    String const& N = String::NewLine();

    MemoryOutputStream page;
    page << "# " << name << " : " << digest << N;
    page << N;
    page << "## description" << N;
    // Every occurrence of the name is set in bold with double underscores; an empty name skips the
    // replacement.
    page << (name.IsEmpty() ? description : description.Replacing(name, "__" + name + "__")) << N;
    page << N;
    page << "## attributes" << N;
    page << N;
    for (String const& attribute : attributeNames) {
        if (attributeShouldBeHidden(attribute))
            continue;
        String type, text, unused;
        getAttributeDescription(type, text, unused, attribute);
        page << N;
        // Attribute names and types are written without any cleaning, unlike the text below them.
        page << "###@" << attribute << "     [" << type << "]" << N;
        page << cleanForMarkdown(text) << N;
    }
    page << N;
    page << "## methods" << N;
    page << N;
    for (unsigned long index = 0; index < documentation.GetNumEntries(); ++index) {
        OscDocumentation::Entry const& entry = documentation.GetEntry(index);
        String const arguments = argumentText(entry.types);
        page << entry.GetPattenAsString();
        if (arguments.IsNotEmpty())
            page << "  [" << arguments << "]  :  ";
        else
            page << "   :  ";
        page << cleanForMarkdown(entry.description) << "</br>" << N;
    }
    page << N;
    page << "## see also" << N;
    page << N;
    // There is no overview entry here, and an empty list writes only the heading.
    for (String const& item : seeAlsoItems(seeAlso))
        page << "* " << cleanForMarkdown(item) << N;
    return writePage(file, page);
}

} // namespace kvx
