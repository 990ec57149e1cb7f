/*
 * Holds keys and values in two parallel arrays kept the same length; each lookup takes the first
 * key matching under keyCase, so that index also indexes values.
 */
#include "common/StringPairArray.h"

namespace kvx {

void StringPairArray::Set(String const& key, String const& value)
{
    int64_t const index = keys.IndexOf(key, keyCase);
    if (index >= 0) {
        // Only the first match is replaced; a later duplicate key added by Append keeps its own
        // value.
        values[static_cast<unsigned long>(index)] = value;
        return;
    }
    Append(key, value);
}

void StringPairArray::Append(String const& key, String const& value)
{
    keys.PushBack(key);
    try {
        values.PushBack(value);
    } catch (...) {
        // Keys and values stay the same length.
        keys.Remove(keys.Size() - 1);
        throw;
    }
}

String StringPairArray::GetValue(String const& key, String const& defaultValue) const
{
    int64_t const index = keys.IndexOf(key, keyCase);
    return index >= 0 ? values[static_cast<unsigned long>(index)] : defaultValue;
}

void StringPairArray::Clear() noexcept
{
    keys.Clear();
    values.Clear();
}

} // namespace kvx
