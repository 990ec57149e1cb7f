#pragma once

#include "common/StringArray.h"

namespace kvx {

// An ordered list of key/value pairs (file metadata and similar small
// dictionaries). Keys are searched linearly under the list's Case; the first
// match wins.
class StringPairArray {
public:
    StringPairArray() = default;
    StringPairArray(StringPairArray const&) = default;
    StringPairArray(StringPairArray&&) noexcept = default;
    StringPairArray& operator=(StringPairArray const&) = default;
    StringPairArray& operator=(StringPairArray&&) noexcept = default;

    void Set(String const& key, String const& value);
    // Adds the pair without looking for its key, so that a list built from
    // keys known to be distinct (a file's numbered fields) costs linear time.
    void Append(String const& key, String const& value);
    String GetValue(String const& key, String const& defaultValue) const;
    unsigned long Size() const noexcept { return keys.Size(); }
    bool IsEmpty() const noexcept { return keys.IsEmpty(); }
    void Clear() noexcept;

    StringArray const& GetKeys() const noexcept { return keys; }
    StringArray const& GetValues() const noexcept { return values; }
    Case const& GetCase() const noexcept { return keyCase; }

private:
    StringArray keys;
    StringArray values;
    Case keyCase = Case::insensitive;
};

} // namespace kvx
