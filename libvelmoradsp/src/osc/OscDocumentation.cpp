/*
 * Keeps an object's documented message forms as an owned list of entries, each built through
 * Entry, which expands type letters into words and derives a digest. Every insertion goes through
 * add, which drops empty entries and exact duplicates. So the copy constructor, assignment,
 * merging and sorting all keep the list free of repeats. ToStringArray renders the entries one per
 * line and can align the " : " separators using getMaximumPatternAndArgsLength.
 */
#include "osc/OscDocumentation.h"

#include <algorithm>

namespace kvx {

namespace {

// Digests are one line; a longer description leaves the digest empty.
constexpr unsigned long longestDescriptionAsDigest = 199;

// A text made of nothing but the letters i, f, n, s, b and u is turned into words, so "if" becomes
// "[int][number]"; any other text is passed through unchanged.
String expandTypes(String const& types)
{
    if (!types.ContainsOnly(String("ifnsbu")))
        return types;
    String words;
    for (char const letter : types.ToStdString())
        words.Append(OscDocumentation::Entry::expandType(letter));
    return words;
}

} // namespace

OscDocumentation::Entry::Entry(OscAddressPattern const& pattern_, String const& types_, String const& description_,
                               String const& digest_)
    : pattern(pattern_)
    , types(expandTypes(types_))
    , description(description_)
    , digest(digest_)
{
    // The digest is copied before its period is stripped, so the description keeps its final
    // period. For example, description "Sets gain." gives digest "Sets gain", while a
    // 200-character description leaves the digest empty.
    if (digest.IsEmpty() && description.Length() <= longestDescriptionAsDigest)
        digest = description;
    if (digest.EndsWith('.'))
        digest.RemoveLastCharacter();
}

String OscDocumentation::Entry::expandType(char letter)
{
    // 'f' and 'n' share "[number]" and 'i' and 'u' share "[int]"; any other letter gives an empty
    // string and vanishes from the expanded text.
    switch (letter) {
    case 'b':
        return "[boolean]";
    case 'f':
    case 'n':
        return "[number]";
    case 'i':
    case 'u':
        return "[int]";
    case 's':
        return "[string]";
    default:
        return String();
    }
}

bool OscDocumentation::Entry::IsEmpty() const
{
    // Built once on first use and shared by every call.
    static OscAddressPattern const root(String::Slash());
    return pattern == root || description.IsEmpty();
}

String OscDocumentation::Entry::ToString() const
{
    String line = pattern.GetText();
    if (types.IsNotEmpty())
        line << " " << types;
    return line << " : " << description;
}

bool OscDocumentation::Entry::operator==(Entry const& other) const noexcept
{
    return pattern == other.pattern && types == other.types && description == other.description
        && digest == other.digest;
}

OscDocumentation::OscDocumentation(OscDocumentation const& other)
{
    Add(other);
}

OscDocumentation& OscDocumentation::operator=(OscDocumentation const& other)
{
    // Copy-and-swap: the copy is built through Add first, so a throw while copying leaves this
    // object as it was, and the old entries are destroyed along with the copy.
    if (this != &other) {
        OscDocumentation copy(other);
        entries.SwapWith(copy.entries);
    }
    return *this;
}

void OscDocumentation::add(Entry const& entry)
{
    if (entry.IsEmpty())
        return;
    // Duplicates are found by a linear scan with Entry::operator==, so adding n entries costs on
    // the order of n squared comparisons.
    for (Entry const* present : entries)
        if (*present == entry)
            return;
    // The list owns a heap copy of the entry.
    entries.PushBack(new Entry(entry));
}

void OscDocumentation::Add(OscAddressPattern const& pattern, String const& types, String const& description,
                           String const& digest)
{
    add(Entry(pattern, types, description, digest));
}

void OscDocumentation::Add(OscAddressPattern const& pattern, char type, String const& description,
                           String const& digest)
{
    String types;
    types.Append(type);
    Add(pattern, types, description, digest);
}

void OscDocumentation::Add(OscAddressPattern const& pattern, char type, String const& description,
                           String const& digest, String const& possibleValues)
{
    // Example: "Sets mode" with possibleValues " a b " gives "Sets mode. Possible values: a b".
    String text = description;
    if (!text.EndsWith('.'))
        text.Append('.');
    // The reference export turns this marker into a line break: it is written exactly so.
    text << " Possible values: " << possibleValues.Trimmed();
    Add(pattern, type, text, digest);
}

void OscDocumentation::Add(OscDocumentation const& other)
{
    // Merging into itself adds nothing, and must not walk a list that grows.
    if (&other == this)
        return;
    for (Entry const* entry : other.entries)
        add(*entry);
}

unsigned long OscDocumentation::getMaximumPatternAndArgsLength() const
{
    unsigned long width = 0;
    for (Entry const* entry : entries)
        width = std::max(width, entry->pattern.GetText().Length() + 1 + entry->types.Length());
    return width;
}

StringArray OscDocumentation::ToStringArray(bool aligned) const
{
    StringArray lines;
    if (!aligned) {
        for (Entry const* entry : entries)
            lines.PushBack(entry->ToString());
        return lines;
    }
    unsigned long const width = getMaximumPatternAndArgsLength();
    for (Entry const* entry : entries) {
        String column = entry->pattern.GetText();
        if (entry->types.IsNotEmpty())
            column << " " << entry->types;
        // Every column is padded to the widest one, so the separators line up.
        lines.PushBack(column.PaddedWith(width, " ") + " : " + entry->description);
    }
    return lines;
}

StringArray OscDocumentation::GetAllPatterns() const
{
    StringArray patterns;
    for (Entry const* entry : entries)
        patterns.PushBack(entry->pattern.GetText());
    return patterns;
}

OscDocumentation OscDocumentation::SortedAlphabeticallyByPattern() const
{
    // These are indices into entries, ordered by pattern ignoring case. Re-adding keeps every
    // entry, since the list already holds no empty entries or duplicates.
    Vector<unsigned long> const order = GetAllPatterns().GetIndicesToSortIntoAlphabeticalOrder(Case::insensitive);
    OscDocumentation sorted;
    for (unsigned long const index : order)
        sorted.add(*entries[index]);
    return sorted;
}

} // namespace kvx
