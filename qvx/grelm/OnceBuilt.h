#pragma once

// Guards a table that many threads may ask for and that is built once: the
// first asker builds it under the lock, while later askers wait for the
// build; once it is done every asker sees the ready flag and takes no lock.
// A build that throws leaves the table unbuilt, so the next asker tries again.

#include <atomic>
#include <mutex>

namespace grelm {

class OnceBuilt {
public:
    bool ready() const { return mReady.load(std::memory_order_acquire); }

    template <class Build>
    void ensure(Build&& build)
    {
        if (ready())
            return;
        std::lock_guard<std::mutex> const lock(mMutex);
        if (mReady.load(std::memory_order_relaxed))
            return;
        build();
        mReady.store(true, std::memory_order_release);
    }

    // For a table that its owner filled by other means before any reader.
    void markBuilt() { mReady.store(true, std::memory_order_release); }

private:
    std::atomic<bool> mReady{false};
    std::mutex mMutex;
};

} // namespace grelm
