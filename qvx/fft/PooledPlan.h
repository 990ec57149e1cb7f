#pragma once

#include <memory>

#include "fft/PlanBase.h"

namespace libfft_implementation {

// A plan whose users each need scratch of their own: a list of work spaces that only grows,
// to the largest number of simultaneous users. Plan::makeWorkSpace() builds one; Info
// has the fields mOwner, mInUse and mNext.
template <class Base, class Plan, class Info>
class PooledPlan : public PlanState<Base, Plan> {
public:
    using Handle = Info;

    explicit PooledPlan(int n) : PlanState<Base, Plan>(n) {}
    ~PooledPlan()
    {
        for (Info* ws = mFirst; ws;) {
            Info* next = ws->mNext;
            delete ws;
            ws = next;
        }
    }
    PooledPlan(const PooledPlan&) = delete;
    PooledPlan& operator=(const PooledPlan&) = delete;

    static Plan* ownerOf(Info* ws) { return ws->mOwner; }

    // The first free work space, or a new one appended; entered with the plan locked (and
    // its use counted), which it unlocks, also when making a work space fails.
    Info* acquire()
    {
        Info* found = nullptr;
        try {
            for (Info* ws = mFirst; ws && !found; ws = ws->mNext)
                if (!ws->mInUse)
                    found = ws;
            if (!found)
                found = appendWorkSpace();
        } catch (...) {
            --this->mUseCount;
            this->unlock();
            throw;
        }
        found->mInUse = true;
        this->unlock();
        return found;
    }

    // Gives a work space back. An orphaned plan is destroyed by its last user, so the plan
    // must not be touched after this call.
    void release(Info* ws)
    {
        if (this->endUse([ws] { ws->mInUse = false; }))
            delete static_cast<Plan*>(this);
    }

    int workSpaceCount() const
    {
        int count = 0;
        for (const Info* ws = mFirst; ws; ws = ws->mNext)
            ++count;
        return count;
    }

    bool allWorkSpacesFree() const
    {
        for (const Info* ws = mFirst; ws; ws = ws->mNext)
            if (ws->mInUse)
                return false;
        return true;
    }

protected:
    Info* appendWorkSpace()
    {
        std::unique_ptr<Info> ws = static_cast<Plan*>(this)->makeWorkSpace();
        ws->mOwner = static_cast<Plan*>(this);
        Info* added = ws.release();
        if (mLast)
            mLast->mNext = added;
        else
            mFirst = added;
        mLast = added;
        return added;
    }

private:
    Info* mFirst = nullptr;
    Info* mLast = nullptr;
};

} // namespace libfft_implementation
