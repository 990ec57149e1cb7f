#pragma once

#include "concurrency/CriticalSection.h"

namespace kvx {

// Releases, however the scope ends, a CriticalSection already entered: the
// way to hold one that the audio thread only tried (TryEnter).
class AdoptedLock {
public:
    explicit AdoptedLock(CriticalSection const& section) noexcept : lock(section) {}
    ~AdoptedLock() { lock.Exit(); }

    AdoptedLock(AdoptedLock const&) = delete;
    AdoptedLock& operator=(AdoptedLock const&) = delete;

private:
    CriticalSection const& lock;
};

} // namespace kvx
