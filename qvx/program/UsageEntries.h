#pragma once

// The help of the option parser as data: its sections, and its entries in
// the order they are printed, each with the sections that print it, the
// anchor of its HTML form, the options its text describes and the arguments
// its catalogue text is formatted with. The printer (Usage.cpp) and the tests
// read the same rows.

#include <cstddef>
#include <vector>

namespace qvx_internal {

struct UsageSection {
    char letter;
    // The help option that selects the section; the anchor of its heading.
    char const* tag;
    char const* page;
};

enum class UsageArgKind {
    // The entry's own anchor: "[TAG ...]" in HTML, a blank in plain text.
    Anchor,
    // A link to an option's entry; the label is the option when none is given.
    Link,
    // A reference to a help section (target: its tag) with the section's title.
    SectionRef,
    // A reference to an option as a command to try, labelled with the option.
    OptionRef,
    // As OptionRef, labelled with the program name and the option.
    CommandRef,
    ListStart,
    ListEnd,
    IndentStart,
    IndentEnd,
    // The same text in both forms.
    Text,
    // The text in HTML, nothing in plain text.
    HtmlText,
};

struct UsageArg {
    UsageArgKind kind;
    char const* target = nullptr;
    char const* label = nullptr;
    // A page that a reference always points into, whatever the topic.
    char const* fixedPage = nullptr;
};

struct UsageEntry {
    char const* key;
    // The section letters that print the entry, besides "a".
    char const* sections;
    // False for the one entry that "a" leaves to another of the same key.
    bool inAll;
    // The anchor of the entry's HTML form; null when it has none.
    char const* anchor;
    // The options the text describes, separated by blanks.
    char const* options;
    // None: the text is printed as it stands, with the format "\n%s\n".
    std::vector<UsageArg> args;
};

// The most arguments an entry may pass; the printer hands over this many.
constexpr std::size_t kUsageMaxArgs = 24;

extern UsageSection const kUsageSections[];
extern std::size_t const kUsageSectionCount;

std::vector<UsageEntry> const& usageEntries();

// The section of a letter, or null.
UsageSection const* usageSection(char letter);

// True when the entry's text describes the option.
bool describes(UsageEntry const& entry, char const* option);

// The section whose page documents an anchor or an option: the first section
// of the entry with that anchor, else of the first entry describing it; null
// when there is none.
UsageSection const* usageSectionOf(char const* name);

} // namespace qvx_internal
