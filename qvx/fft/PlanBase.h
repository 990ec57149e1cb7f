#pragma once

#include <mutex>

namespace libfft_implementation {

// Locking policy of the plans and plan tables shared by every thread: a mutex each.
class GlobalBase {
public:
    constexpr GlobalBase() noexcept = default;
    void lock() { mMutex.lock(); }
    void unlock() { mMutex.unlock(); }

private:
    std::mutex mMutex;
};

// Locking policy of the plans of a caller's own plan list, used by one thread at a time.
class LocalBase {
public:
    constexpr LocalBase() noexcept = default;
    void lock() {}
    void unlock() {}
};

// What every plan starts with: its lock (by policy), whether it may still be handed out,
// how many users hold it, its size, and its place in its table.
template <class Base, class Plan>
struct PlanState : Base {
    explicit PlanState(int n) : mSize(n) {}

    bool mValid = true;
    int mUseCount = 0;
    int mSize;
    // Set when the table that held the plan was torn down while it was in use; the last
    // user to let go of it then destroys it.
    bool mOrphaned = false;
    Plan* mNextPlan = nullptr;
    Plan* mPrevPlan = nullptr;

protected:
    // Ends one use under the plan's lock; true when the plan is orphaned and idle now, so
    // the caller must destroy it.
    template <class Free>
    bool endUse(Free freeWorkSpace)
    {
        this->lock();
        --mUseCount;
        freeWorkSpace();
        const bool destroy = mOrphaned && mUseCount == 0;
        this->unlock();
        return destroy;
    }
};

} // namespace libfft_implementation
