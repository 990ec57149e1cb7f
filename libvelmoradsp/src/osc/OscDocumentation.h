#pragma once

#include "common/String.h"
#include "common/StringArray.h"
#include "containers/OwnedVector.h"
#include "osc/OscAddressPattern.h"

namespace kvx {

// The messages an object accepts, as data: one entry per accepted form, in the
// order they are shown. The help panel, "/post/doc" and the reference-page
// export all read it. It is built on request and belongs to its caller.
class OscDocumentation {
public:
    // One documented form of a message. The reference export reads the fields directly.
    class Entry {
    public:
        // Type letters become their words ("if" gives "[int][number]"); a
        // missing digest is the description when it is short; the digest loses
        // one final period.
        Entry(OscAddressPattern const& pattern, String const& types, String const& description,
              String const& digest);
        Entry(Entry const& other) = default;

        static String expandType(char letter);

        // Neither the root pattern nor an empty description is worth listing.
        bool IsEmpty() const;
        // "pattern types : description", without the types when there are none.
        String ToString() const;
        String const& GetPattenAsString() const noexcept { return pattern.GetText(); }
        bool operator==(Entry const& other) const noexcept;

        OscAddressPattern pattern;
        String types;
        String description;
        String digest;
    };

    OscDocumentation() = default;
    OscDocumentation(OscDocumentation const& other);
    OscDocumentation(OscDocumentation&& other) noexcept = default;
    OscDocumentation& operator=(OscDocumentation const& other);
    OscDocumentation& operator=(OscDocumentation&& other) noexcept = default;

    // Empty entries and exact duplicates are dropped; anything else is appended.
    void Add(OscAddressPattern const& pattern, String const& types, String const& description,
             String const& digest);
    void Add(OscAddressPattern const& pattern, char type, String const& description, String const& digest);
    // The description gets " Possible values: " and the list appended.
    void Add(OscAddressPattern const& pattern, char type, String const& description, String const& digest,
             String const& possibleValues);
    // Appends the other's entries that are not here yet, in their order.
    void Add(OscDocumentation const& other);

    unsigned long GetNumEntries() const noexcept { return entries.Size(); }
    // The index must be below GetNumEntries().
    Entry const& GetEntry(unsigned long index) const noexcept { return *entries[index]; }
    bool IsEmpty() const noexcept { return entries.IsEmpty(); }

    // One line per entry; aligned puts every " : " in one column.
    StringArray ToStringArray(bool aligned) const;
    OscDocumentation SortedAlphabeticallyByPattern() const;
    StringArray GetAllPatterns() const;

    // The widest pattern, blank and types over all entries.
    unsigned long getMaximumPatternAndArgsLength() const;

private:
    void add(Entry const& entry);

    OwnedVector<Entry> entries;
};

} // namespace kvx
