#pragma once

#include "containers/HashedString.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

namespace kvx {

// The process-wide pool of interned tokens, from hash to text. Entries are only
// ever added and never move, so a reference to one stays valid until exit.
//
// Any thread may intern or look up. Look-ups, and interning a token that is
// already there, take no lock: readers walk an open-addressed table of atomic
// pointers, so they never wait for each other nor for a thread that is adding
// a token; only adding a new token takes the writers' mutex (and allocates).
// A full table is replaced by a larger copy; the old one stays alive for the
// readers still walking it.
class PooledHashedString {
public:
    PooledHashedString();
    ~PooledHashedString();
    PooledHashedString(PooledHashedString const&) = delete;
    PooledHashedString& operator=(PooledHashedString const&) = delete;

    static PooledHashedString& GetGlobalPool();

    // Adds hash -> text unless the hash has an entry; the first text interned stays.
    void insert(std::string_view text, uint64_t hash);

    // The entry of the hash; an unknown hash gives an empty HashedString and is
    // not entered, so a later insert of its text still takes effect.
    HashedString const& operator[](uint64_t hash) const noexcept;

    unsigned long GetNumEntries() const noexcept { return numEntries.load(std::memory_order_relaxed); }

protected:
    // The lock that adding a token takes; readers never touch it.
    std::mutex& writersMutex() noexcept { return writers; }

private:
    struct Table;

    static HashedString const* find(Table const& table, uint64_t hash) noexcept;
    Table& grow();

    std::atomic<Table*> current{nullptr};
    std::atomic<unsigned long> numEntries{0};
    std::mutex writers;
    // Guarded by the writers' mutex: every table ever made and every entry.
    std::vector<std::unique_ptr<Table>> tables;
    std::vector<std::unique_ptr<HashedString>> entries;
};

} // namespace kvx
