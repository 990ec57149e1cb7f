#pragma once

#include "common/StringArray.h"
#include "containers/Vector.h"

#include <initializer_list>
#include <string>
#include <string_view>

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

    int64_t indexOf(String const& name) const noexcept { return indexOf(std::string_view(name.ToStdString())); }

    // The quotes are taken off by narrowing the view, never by a copy: the
    // audio thread looks names up (a verbosity) and allocates nothing.
    int64_t indexOf(std::string_view name) const noexcept
    {
        for (;;) {
            for (unsigned long i = 0; i < names.Size(); ++i)
                if (sameName(names[i].ToStdString(), name))
                    return static_cast<int64_t>(i);
            if (!acceptQuoted || !isQuoted(name))
                return -1;
            name = name.size() < 2 ? std::string_view() : name.substr(1, name.size() - 2);
        }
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
    static bool isQuoted(std::string_view name) noexcept
    {
        return !name.empty() && (name.front() == '"' || name.front() == '\'') && name.back() == name.front();
    }

    bool sameName(std::string_view known, std::string_view name) const noexcept
    {
        if (known.size() != name.size())
            return false;
        for (std::size_t i = 0; i < known.size(); ++i) {
            char const a = caseMode.IsInsensitive() ? String::toLower(known[i]) : known[i];
            char const b = caseMode.IsInsensitive() ? String::toLower(name[i]) : name[i];
            if (a != b)
                return false;
        }
        return true;
    }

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
