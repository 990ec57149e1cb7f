#include "osc/OscAddressMap.h"

#include <mutex>

namespace kvx {

OscAddressMap& OscAddressMap::GetGlobalSymbols()
{
    static OscAddressMap globalSymbols;
    return globalSymbols;
}

OscAddress const& OscAddressMap::operator[](String const& text)
{
    return getOrInsert(text.ToStdString());
}

OscAddress const& OscAddressMap::operator[](char const* text)
{
    return getOrInsert(std::string_view(text));
}

OscAddress const& OscAddressMap::getOrInsert(std::string_view key)
{
    {
        std::shared_lock const reading(lock);
        auto const found = entries.find(key);
        if (found != entries.end())
            return found->second;
    }
    // Parse and allocate the node before taking the lock exclusively; if another
    // thread inserted the same key meanwhile, its entry stays and this one is dropped.
    std::string text(key);
    OscAddress parsed{String(text)};
    decltype(entries) single;
    single.emplace(std::move(text), std::move(parsed));
    auto node = single.extract(single.begin());
    std::unique_lock const writing(lock);
    return entries.insert(std::move(node)).position->second;
}

void OscAddressMap::Clear()
{
    std::unique_lock const writing(lock);
    entries.clear();
}

unsigned long OscAddressMap::Size() const
{
    std::shared_lock const reading(lock);
    return entries.size();
}

StringArray OscAddressMap::GetKeys() const
{
    std::shared_lock const reading(lock);
    StringArray keys;
    for (auto const& entry : entries)
        keys.PushBack(String(entry.first));
    return keys;
}

} // namespace kvx
