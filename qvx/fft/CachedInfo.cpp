/*
 * Gives the cache's entry back to the plan table of its kind, then resets size and entry, leaving
 * the kind as it was.
 */
#include "fft/CachedInfo.h"

#include <type_traits>
#include <utility>

#include "fft/GlobalTables.h"

namespace libfft_implementation {

namespace {

template <class Table>
void releaseEntry(void* entry)
{
    using Plan = std::remove_pointer_t<decltype(std::declval<Table&>().front())>;
    auto* handle = static_cast<typename Plan::Handle*>(entry);
    Plan::ownerOf(handle)->release(handle);
}

} // namespace

void CachedInfo::clear()
{
    if (mEntry) {
        switch (mKind) {
        case kMacFloat:
            releaseEntry<GlobalMacTableF>(mEntry);
            break;
        case kMacDouble:
            releaseEntry<GlobalMacTableD>(mEntry);
            break;
        case kNetLibFloat:
            releaseEntry<GlobalNetLibTableF>(mEntry);
            break;
        case kNetLibDouble:
            releaseEntry<GlobalNetLibTableD>(mEntry);
            break;
        case kDctFloat:
            releaseEntry<GlobalDctTableF>(mEntry);
            break;
        case kDctDouble:
            releaseEntry<GlobalDctTableD>(mEntry);
            break;
        // Any other kind releases nothing, yet the cache is still emptied.
        default:
            break;
        }
    }
    mSize = 0;
    mEntry = nullptr;
}

} // namespace libfft_implementation
