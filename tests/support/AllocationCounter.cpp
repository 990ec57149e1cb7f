/*
 * Replaces the global operator new and delete and, outside sanitizer builds, malloc, calloc and
 * realloc. Every allocation increments the count of the innermost AllocationCounter alive on the
 * calling thread. Each counter saves the previous one on construction and restores it on
 * destruction, so counters nest in last-in, first-out order and only the innermost counts. Memory
 * comes from malloc, so every delete form releases it with free.
 */
#include "AllocationCounter.h"
#include "SanitizerBuild.h"

#include <cstdlib>
#include <new>

#if !KVX_SANITIZER_BUILD
extern "C" {
// These are the glibc entry points that the replaced malloc family forwards to without calling
// itself again.
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
}
#endif

namespace {

// This is null when no counter is alive on the thread, and then nothing is counted.
thread_local long* activeCounter = nullptr;

void count() noexcept
{
    if (activeCounter != nullptr)
        ++*activeCounter;
}

#if KVX_SANITIZER_BUILD
// The sanitizers own malloc: only operator new is counted there.
void* rawAllocation(std::size_t size)
{
    return std::malloc(size);
}
#else
// Containers whose allocator calls malloc directly are counted too.
void* rawAllocation(std::size_t size)
{
    return __libc_malloc(size);
}
#endif

void* countedAllocation(std::size_t size)
{
    count();
    // A request of zero bytes is turned into one byte, so operator new still returns a distinct
    // pointer.
    if (void* p = rawAllocation(size == 0 ? 1 : size))
        return p;
    // Failure throws std::bad_alloc, as a throwing operator new must.
    throw std::bad_alloc();
}

} // namespace

namespace testing_support {

// The outer counter is saved here and stops counting until this one is destroyed.
AllocationCounter::AllocationCounter() noexcept : previous(activeCounter)
{
    activeCounter = &allocations;
}

AllocationCounter::~AllocationCounter()
{
    activeCounter = previous;
}

} // namespace testing_support

void* operator new(std::size_t size)
{
    return countedAllocation(size);
}

void* operator new[](std::size_t size)
{
    return countedAllocation(size);
}

void operator delete(void* p) noexcept
{
    // Releases with free because countedAllocation got the memory from malloc.
    std::free(p);
}

void operator delete[](void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}

#if !KVX_SANITIZER_BUILD
extern "C" {

void* malloc(std::size_t size)
{
    // Forwards to __libc_malloc because calling malloc here would recurse into this replacement.
    count();
    return __libc_malloc(size);
}

void* calloc(std::size_t n, std::size_t size)
{
    count();
    return __libc_calloc(n, size);
}

void* realloc(void* p, std::size_t size)
{
    count();
    return __libc_realloc(p, size);
}

} // extern "C"
#endif
