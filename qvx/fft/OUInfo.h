#pragma once

#include <memory>

#include "fft/PlanBase.h"

namespace libfft_implementation {

// Plan of the DCT: the bit-reversal and twiddle tables of one size. The kernels only read
// them, so any number of transforms share the plan; a user holds the address of mHandle,
// whose value is the plan, in place of a work space.
template <class T, class Base>
class OUInfo : public PlanState<Base, OUInfo<T, Base>> {
public:
    using Handle = OUInfo*;

    explicit OUInfo(int n);
    OUInfo(const OUInfo&) = delete;
    OUInfo& operator=(const OUInfo&) = delete;

    static OUInfo* ownerOf(Handle* handle) { return *handle; }

    // Entered with the plan locked (and its use counted), which it unlocks.
    Handle* acquire()
    {
        this->unlock();
        return &mHandle;
    }

    // Ends one use; an orphaned plan is destroyed by its last user.
    void release(Handle*)
    {
        if (this->endUse([] {}))
            delete this;
    }

    // y = DCT(x) for +1, x = the inverse DCT of y for −1 (scaled by 2/n); false otherwise.
    bool dct(T* x, T* y, int direction) const;

    const int* bitReversalTable() const { return mIp.get(); }
    const T* twiddleTable() const { return mW.get(); }

    Handle mHandle;

private:
    std::unique_ptr<int[]> mIp;
    std::unique_ptr<T[]> mW;
};

extern template class OUInfo<float, GlobalBase>;
extern template class OUInfo<double, GlobalBase>;
extern template class OUInfo<float, LocalBase>;
extern template class OUInfo<double, LocalBase>;

} // namespace libfft_implementation
