#pragma once

#include "common/StringArray.h"
#include "containers/Vector.h"

#include <initializer_list>
#include <string>

namespace kvx {

// A name table for an enumeration: each value has one or more accepted names,
// the first one its principal name. Look-ups ignore case and, one layer at a
// time, surrounding quotes; every table of the library is made that way.
template <typename T>
class StringMap {
public:
    explicit StringMap(Case caseMode = Case::insensitive, bool acceptQuoted = true)
        : caseMode(caseMode), acceptQuoted(acceptQuoted)
    {
    }

    // Adds the names not yet in the table, each standing for value.
    void Add(T const& value, std::initializer_list<std::string> names)
    {
        for (std::string const& name : names)
            addName(value, String(name));
    }

    void Add(T const& value, std::vector<std::string> const& names)
    {
        for (std::string const& name : names)
            addName(value, String(name));
    }

    bool ContainsKey(String const& name) const noexcept { return indexOf(name) >= 0; }

    int64_t indexOf(String const& name) const noexcept
    {
        int64_t const index = names.IndexOf(name, caseMode);
        if (index >= 0 || !acceptQuoted || !name.IsQuoted())
            return index;
        return indexOf(name.Unquoted());
    }

    // The value a name stands for; false (value untouched) for an unknown name.
    bool GetValue(String const& name, T& value) const noexcept
    {
        int64_t const index = indexOf(name);
        if (index < 0)
            return false;
        value = values[static_cast<unsigned long>(index)];
        return true;
    }

    // The principal name of a value, or the empty String when it has none.
    String const& GetName(T const& value) const noexcept
    {
        int64_t const index = values.IndexOf(value);
        return index < 0 ? String::Empty() : names[static_cast<unsigned long>(index)];
    }

    StringArray const& GetNames() const noexcept { return names; }
    Vector<T> const& GetValues() const noexcept { return values; }
    Vector<T> const& GetDistinctValues() const noexcept { return distinctValues; }

private:
    void addName(T const& value, String const& name)
    {
        if (ContainsKey(name))
            return;
        names.PushBack(name);
        values.PushBack(value);
        if (!distinctValues.Contains(value))
            distinctValues.PushBack(value);
    }

    Case caseMode;
    bool acceptQuoted;
    StringArray names;
    Vector<T> values;
    Vector<T> distinctValues;
};

} // namespace kvx
