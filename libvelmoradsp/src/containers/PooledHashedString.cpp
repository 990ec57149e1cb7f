#include "containers/PooledHashedString.h"

#include "containers/KvxVectorImplementation.h"

#include <algorithm>

namespace kvx {

namespace {

// Start large enough for the library's well-known addresses without growing.
constexpr size_t initialCapacity = 2048;

size_t slotOf(uint64_t hash, size_t mask) noexcept
{
    return static_cast<size_t>(hash ^ (hash >> 32)) & mask;
}

} // namespace

// A power-of-two array of slots, each null or an entry, probed linearly. Slots
// are written once, under the writers' mutex, and read without a lock.
struct PooledHashedString::Table {
    explicit Table(size_t capacity) : mask(capacity - 1), slots(new std::atomic<HashedString const*>[capacity])
    {
        for (size_t i = 0; i < capacity; ++i)
            slots[i].store(nullptr, std::memory_order_relaxed);
    }

    size_t Capacity() const noexcept { return mask + 1; }

    // Writers only: the entry goes into the first free slot of its probe sequence.
    void Place(HashedString const* entry) noexcept
    {
        size_t i = slotOf(entry->GetHash(), mask);
        while (slots[i].load(std::memory_order_relaxed) != nullptr)
            i = (i + 1) & mask;
        slots[i].store(entry, std::memory_order_release);
    }

    size_t const mask;
    std::unique_ptr<std::atomic<HashedString const*>[]> const slots;
};

PooledHashedString::PooledHashedString()
{
    tables.push_back(std::make_unique<Table>(initialCapacity));
    current.store(tables.back().get(), std::memory_order_release);
}

PooledHashedString::~PooledHashedString() = default;

PooledHashedString& PooledHashedString::GetGlobalPool()
{
    static PooledHashedString pool;
    return pool;
}

HashedString const* PooledHashedString::find(Table const& table, uint64_t hash) noexcept
{
    for (size_t i = slotOf(hash, table.mask);; i = (i + 1) & table.mask) {
        HashedString const* entry = table.slots[i].load(std::memory_order_acquire);
        if (entry == nullptr || entry->GetHash() == hash)
            return entry;
    }
}

void PooledHashedString::insert(std::string_view text, uint64_t hash)
{
    // The common case, a token already interned, must not wait for a writer.
    if (find(*current.load(std::memory_order_acquire), hash) != nullptr)
        return;

    std::lock_guard<std::mutex> lock(writers);
    Table* table = current.load(std::memory_order_relaxed);
    if (find(*table, hash) != nullptr)
        return;
    try {
        // Keep the table at most half full, so that probes stay short and end.
        if ((entries.size() + 1) * 2 > table->Capacity())
            table = &grow();
        // Room first, so that the new entry is never made and then lost; in
        // doublings, since growing by one entry copied the whole list on
        // every token the library interns at start-up.
        if (entries.size() == entries.capacity())
            entries.reserve(std::max<size_t>(initialCapacity / 2, entries.capacity() * 2));
        entries.push_back(std::make_unique<HashedString>(text, hash));
    } catch (...) {
        vectorImplementation::rethrowAppendFailure("PooledHashedString::insert");
    }
    table->Place(entries.back().get());
    numEntries.store(entries.size(), std::memory_order_relaxed);
}

PooledHashedString::Table& PooledHashedString::grow()
{
    Table const& old = *current.load(std::memory_order_relaxed);
    tables.reserve(tables.size() + 1);
    auto bigger = std::make_unique<Table>(old.Capacity() * 2);
    for (auto const& entry : entries)
        bigger->Place(entry.get());
    tables.push_back(std::move(bigger));
    // Readers that still hold the old table finish their walk on it; it stays.
    current.store(tables.back().get(), std::memory_order_release);
    return *tables.back();
}

HashedString const& PooledHashedString::operator[](uint64_t hash) const noexcept
{
    static HashedString const empty;
    HashedString const* entry = find(*current.load(std::memory_order_acquire), hash);
    return entry != nullptr ? *entry : empty;
}

} // namespace kvx
