/*
 * Guards array sizes and turns whatever escapes an append, resize or insert into the library's
 * Exception or exceptions::Unknown. Each of these is tagged with this file, the line of the throw
 * and the caller's operation name. The rethrow helpers re-raise the exception in flight, so they
 * must be called from inside a catch block; with none active, the bare throw calls std::terminate.
 */
#include "containers/KvxVectorImplementation.h"

#include "common/Exception.h"
#include "common/Exceptions.h"
#include "common/String.h"

#include <limits>
#include <new>

namespace kvx::vectorImplementation {

namespace {

// The limit is in decimal gigabytes: the byte count is divided by 1e9 before the comparison, so
// exactly 6e9 bytes still passes.
constexpr double maximumGigabytes = 6.0;

SourceLineInfo here(unsigned long line, char const* operation)
{
    return SourceLineInfo(__FILE__, line, operation);
}

} // namespace

void ensureReasonableAllocation(uint64_t numElements, uint64_t elementSize, char const* operation)
{
    // Below 2^24 elements of 2^8 bytes the size is below 4.3 GB: every small
    // array, checked on each reservation, passes without the exact sum.
    if (numElements < (uint64_t{1} << 24) && elementSize < (uint64_t{1} << 8))
        return;
    // A product beyond 64 bits must not wrap round to a small size and pass.
    bool const overflows = elementSize != 0 && numElements > std::numeric_limits<uint64_t>::max() / elementSize;
    // On overflow the product is taken in double, which cannot wrap: 2^40 elements of 2^30 bytes
    // give about 1.2e21 bytes, far above the limit.
    double const bytes = overflows ? static_cast<double>(numElements) * static_cast<double>(elementSize)
                                   : static_cast<double>(numElements * elementSize);
    double const gigabytes = bytes / 1e9;
    if (gigabytes <= maximumGigabytes)
        return;
    String message("Overly large array allocation (");
    message << String(static_cast<unsigned long>(numElements)) << " elements)."
            << " This would require more than " << String(gigabytes) << " GB.";
    throw Exception(message, here(__LINE__, operation), true, false);
}

void rethrowAppendFailure(char const* operation)
{
    try {
        // Re-raises the exception in flight so the handlers below can sort it by type;
        // std::bad_alloc comes before std::exception, its base, or it would never be reached.
        throw;
    } catch (std::bad_alloc const&) {
        throw Exception(String("out of memory"), here(__LINE__, operation), true, false);
    } catch (std::exception const& e) {
        throw Exception(String("exception ") + e.what() + " occurred", here(__LINE__, operation), true, false);
    } catch (...) {
        throw exceptions::Unknown(here(__LINE__, operation));
    }
}

void rethrowInsertFailure(char const* operation)
{
    try {
        throw;
    } catch (std::exception const& e) {
        throw Exception(e, here(__LINE__, operation), true, false);
    } catch (...) {
        throw exceptions::Unknown(here(__LINE__, operation));
    }
}

void throwOutOfMemory(char const* operation)
{
    throw Exception(String("out of memory"), here(__LINE__, operation), true, false);
}

} // namespace kvx::vectorImplementation
