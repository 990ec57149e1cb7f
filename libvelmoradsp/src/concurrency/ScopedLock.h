#pragma once

#include "concurrency/CriticalSection.h"

namespace kvx {

// Holds a CriticalSection for the life of the scope, however the scope is left.
class ScopedLock {
public:
    explicit ScopedLock(CriticalSection const& section) : lock(&section) { lock->Enter(); }
    ~ScopedLock() { lock->Exit(); }

    ScopedLock(ScopedLock const&) = delete;
    ScopedLock& operator=(ScopedLock const&) = delete;

private:
    CriticalSection const* lock;
};

} // namespace kvx
