#pragma once

#include <cstdio>
#include <memory>
#include <mutex>

#include "fft/NetLibInfo.h"
#include "fft/PlanBase.h"

namespace libfft_implementation {

// A table of plans of one kind and sample type, newest first, with the lock of its policy.
// Constant-initialised, so the process-wide tables work before any static constructor.
template <class Plan, class T, class Base>
class fft_info : public Base {
public:
    constexpr fft_info() noexcept = default;
    fft_info(const fft_info&) = delete;
    fft_info& operator=(const fft_info&) = delete;

    // One last freeing pass. Plans still in use (a one-entry cache never freed, a transform
    // still running) are left to their users, the last of whom destroys each; waiting for
    // them could hang the end of the process.
    ~fft_info()
    {
        const int busy = retire(true);
        if (busy > 0)
            std::fprintf(stderr, "libfft: %d FFT plan(s) still in use at teardown, left to their users\n", busy);
    }

    // Constructs a plan of size n at the front of the table and counts one use of it; a
    // plan of the shared tables is returned locked. Called with the table locked.
    Plan* add(int n)
    {
        auto made = std::make_unique<Plan>(n);
        Plan* plan = made.release();
        plan->mNextPlan = mHead;
        if (mHead)
            mHead->mPrevPlan = plan;
        mHead = plan;
        if (plan->mValid) {
            plan->lock();
            ++plan->mUseCount;
        }
        return plan;
    }

    // Retires every plan (never handed out again) and destroys the idle ones; a retired
    // plan still in use stays until a later pass finds it idle.
    void freemem() { retire(false); }

    // The first valid plan of size n, without locks: for tables of one owner.
    Plan* findValid(int n) const
    {
        for (Plan* plan = mHead; plan; plan = plan->mNextPlan)
            if (plan->mSize == n && plan->mValid)
                return plan;
        return nullptr;
    }

    Plan* front() const { return mHead; }

    int planCount() const
    {
        int count = 0;
        for (Plan* plan = mHead; plan; plan = plan->mNextPlan)
            ++count;
        return count;
    }

protected:
    // Marks every plan not valid and destroys the idle ones. Busy ones stay in the table,
    // or with `orphan` leave it for their last user to destroy. Returns how many were busy.
    int retire(bool orphan)
    {
        int busy = 0;
        std::lock_guard<Base> guard(*this);
        for (Plan* plan = mHead; plan;) {
            Plan* next = plan->mNextPlan;
            plan->lock();
            plan->mValid = false;
            const bool idle = plan->mUseCount == 0;
            plan->mOrphaned = orphan && !idle;
            plan->unlock();
            if (idle || orphan)
                unlink(plan);
            if (idle)
                delete plan;
            else
                ++busy;
            plan = next;
        }
        return busy;
    }

    void unlink(Plan* plan)
    {
        if (plan->mPrevPlan)
            plan->mPrevPlan->mNextPlan = plan->mNextPlan;
        else
            mHead = plan->mNextPlan;
        if (plan->mNextPlan)
            plan->mNextPlan->mPrevPlan = plan->mPrevPlan;
        plan->mNextPlan = plan->mPrevPlan = nullptr;
    }

    Plan* mHead = nullptr;
};

// A process-wide table: lookups from any thread.
template <class Plan, class T>
class fft_global_info : public fft_info<Plan, T, GlobalBase> {
public:
    using Handle = typename Plan::Handle;

    constexpr fft_global_info() noexcept = default;

    // A work space (or DCT handle) of a valid plan of size n, the plan's use counted; makes
    // the plan when none fits. The table's lock is taken before the plan's and released
    // before the work space is chosen; no lock is held when this returns or throws.
    Handle* alloc(int n)
    {
        std::unique_lock<GlobalBase> tableLock(*this);
        Plan* found = nullptr;
        for (Plan* plan = this->mHead; plan && !found; plan = plan->mNextPlan) {
            if (plan->mSize != n || !plan->mValid)
                continue;
            plan->lock();
            if (plan->mValid) {
                ++plan->mUseCount;
                found = plan;
            } else {
                plan->unlock();
            }
        }
        if (!found)
            found = this->add(n);
        tableLock.unlock();
        return found->acquire();
    }
};

// A caller's own table of mixed-radix plans.
template <class T>
class fft_local_info : public fft_info<NetLibInfo<T, LocalBase>, T, LocalBase> {
public:
    // Makes sure a plan of size n with one work space exists (reusing one when `search`).
    void prealloc(int n, bool search);
};

// Finds (when `search`) or adds a plan of size n in a table of one owner and takes one
// work space from it at once, so that later transforms find everything made; leaves the
// plan idle.
template <class Table>
void preallocPlan(Table& table, int n, bool search)
{
    auto* plan = search ? table.findValid(n) : nullptr;
    if (plan)
        ++plan->mUseCount;
    else
        plan = table.add(n);
    plan->release(plan->acquire());
}

template <class T>
void fft_local_info<T>::prealloc(int n, bool search)
{
    preallocPlan(*this, n, search);
}

} // namespace libfft_implementation
