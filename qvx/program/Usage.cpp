/*
 * Prints the help text. usage() takes from the topic the section letter and whether the output is
 * HTML, then prints each catalogue entry chosen for that letter. Each argument of an entry becomes
 * a text: a link, an anchor, a list or indent marker, or plain text. In plain mode these shrink to
 * labels, a space or empty strings. The texts fill a fixed array of kMaxArgs pointers, padded with
 * empty strings, which is passed whole to MESSAGE_with_args.
 */
#include "program/Usage.h"

#include <array>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "framework/ShowVersion.h"
#include "grelm/LangMessages.h"
#include "program/MessageWithArgs.h"
#include "program/UsageEntries.h"

namespace {

using namespace qvx_internal;

char const kVersion[] = "2.99.94";
char const kAllPage[] = "qvxhelpAll.html";

// Every call passes kUsageMaxArgs texts: a catalogue text consumes exactly
// its key's arguments, and printf ignores the ones it does not consume.
constexpr std::size_t kMaxArgs = kUsageMaxArgs;

struct HelpPage {
    std::string program;
    bool html;
    char letter;
};

// A null program gives "quavix"; otherwise only the part after the last '/' is kept.
std::string programName(char const* program)
{
    if (!program)
        return "quavix";
    char const* const slash = std::strrchr(program, '/');
    return slash ? slash + 1 : program;
}

// The link token: "[REF "page#anchor">label]".
std::string ref(std::string const& page, char const* anchor, std::string const& label)
{
    return "[REF \"" + page + "#" + anchor + "\">" + label + "]";
}

// A fixed page wins. Letter 'a' puts everything on the all page; otherwise the target's section
// page is used, or the all page when the target has no section.
std::string pageOf(HelpPage const& help, UsageArg const& arg)
{
    if (arg.fixedPage)
        return arg.fixedPage;
    if (help.letter == 'a')
        return kAllPage;
    UsageSection const* const section = usageSectionOf(arg.target);
    return section ? section->page : kAllPage;
}

// A reference to a section or to an option as a command to try.
std::string reference(HelpPage const& help, UsageArg const& arg)
{
    char const* const target = arg.target;
    if (help.program.empty()) {
        if (!help.html)
            return target;
        return ref(pageOf(help, arg), target, target);
    }
    if (!help.html)
        return "\"" + help.program + " " + target + "\"";
    char const* first = target;
    char const* second = "";
    if (arg.kind == UsageArgKind::SectionRef) {
        first = arg.label;
    } else if (arg.kind == UsageArgKind::CommandRef) {
        first = help.program.c_str();
        second = target;
    }
    return ref(pageOf(help, arg), target, std::string(first) + " " + second);
}

std::string argumentText(HelpPage const& help, UsageEntry const& entry, UsageArg const& arg)
{
    switch (arg.kind) {
    case UsageArgKind::Anchor:
        // In plain text an anchor prints as a single space.
        return help.html ? std::string("[TAG \"") + entry.anchor + "\"]" : " ";
    case UsageArgKind::Link: {
        char const* const label = arg.label ? arg.label : arg.target;
        if (!help.html)
            return label;
        return ref(pageOf(help, arg), arg.target, label);
    }
    case UsageArgKind::SectionRef:
    case UsageArgKind::OptionRef:
    case UsageArgKind::CommandRef:
        return reference(help, arg);
    case UsageArgKind::ListStart:
        return help.html ? "[startLIST]" : "";
    case UsageArgKind::ListEnd:
        return help.html ? "[endLIST]" : "";
    case UsageArgKind::IndentStart:
        return help.html ? "[startIndent]" : "";
    case UsageArgKind::IndentEnd:
        return help.html ? "[endIndent]" : "";
    case UsageArgKind::Text:
        return arg.target;
    case UsageArgKind::HtmlText:
        return help.html ? arg.target : "";
    }
    return "";
}

// The index sequence spreads the array into kMaxArgs separate arguments of one call.
template <std::size_t... I>
void printWith(char const* key, std::array<char const*, kMaxArgs> const& args, std::index_sequence<I...>)
{
    MESSAGE_with_args(key, args[I]...);
}

void printEntry(HelpPage const& help, UsageEntry const& entry)
{
    if (entry.args.empty()) {
        ComplexMessage("\n%s\n", LookupMessage(entry.key));
        return;
    }
    // The pointers in args point into texts, which outlive the print call below. Argument texts
    // beyond kMaxArgs are dropped.
    std::vector<std::string> texts;
    texts.reserve(entry.args.size());
    for (UsageArg const& arg : entry.args)
        texts.push_back(argumentText(help, entry, arg));
    std::array<char const*, kMaxArgs> args;
    args.fill("");
    for (std::size_t k = 0; k < texts.size() && k < kMaxArgs; ++k)
        args[k] = texts[k].c_str();
    printWith(entry.key, args, std::make_index_sequence<kMaxArgs>());
}

// Letter 'a' selects the entries flagged inAll; any other letter selects the entries whose section
// string contains it.
bool printedFor(UsageEntry const& entry, char letter)
{
    if (letter == 'a')
        return entry.inAll;
    return std::strchr(entry.sections, letter) != nullptr;
}

} // namespace

void usage(char const* program, char const* topic)
{
    // The third character of the topic is the section letter, and the output is HTML only when the
    // rest is exactly "html". "-hs" prints section 's' as text and "-hshtml" prints it as HTML. A
    // null topic or one shorter than three characters prints only the short usage hint.
    std::size_t const length = topic ? std::strlen(topic) : 0;
    HelpPage const help{programName(program), length >= 3 && std::strcmp(topic + 3, "html") == 0,
                        length >= 3 ? topic[2] : '\0'};

    if (help.html)
        MESSAGE_with_args("leccmd:helphtml_head", help.program.c_str(), kVersion);
    else
        show_version();
    if (length < 3) {
        ComplexMessage("\n%s\n", LookupMessage("leccmd:usagehelp"));
        return;
    }
    // The introduction is printed only for letters 'a' and 'h'.
    if (help.letter == 'a' || help.letter == 'h')
        MESSAGE_with_args("leccmd:helpintro", kVersion);
    for (UsageEntry const& entry : usageEntries())
        if (printedFor(entry, help.letter))
            printEntry(help, entry);
    // In HTML mode the closing message ends the page.
    if (help.html)
        MESSAGE_with_args("leccmd:helphtml_food");
}
