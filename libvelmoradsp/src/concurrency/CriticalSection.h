#pragma once

#include <mutex>

namespace kvx {

// The library's lock: recursive, so that code holding it may call code that
// takes it again on the same thread. Lock it for a scope with kvx::ScopedLock.
class CriticalSection {
public:
    CriticalSection() = default;
    CriticalSection(CriticalSection const&) = delete;
    CriticalSection& operator=(CriticalSection const&) = delete;

    void Enter() const { mutex.lock(); }
    bool TryEnter() const { return mutex.try_lock(); }
    void Exit() const { mutex.unlock(); }

private:
    mutable std::recursive_mutex mutex;
};

} // namespace kvx
