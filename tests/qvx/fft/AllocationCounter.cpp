/*
 * Replaces the global operator new so that it counts calls on each thread while at least one
 * AllocationCounter lives there. A counter keeps the total at its construction, and count()
 * returns what has been added since. Deletes go straight to free.
 */
#include "AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace {

thread_local long tAllocations = 0;
thread_local int tCounters = 0;

} // namespace

AllocationCounter::AllocationCounter() : mStart(tAllocations)
{
    ++tCounters;
}

AllocationCounter::~AllocationCounter()
{
    --tCounters;
}

long AllocationCounter::count() const
{
    return tAllocations - mStart;
}

void* operator new(std::size_t size)
{
    if (tCounters > 0)
        ++tAllocations;
    if (void* block = std::malloc(size ? size : 1))
        return block;
    throw std::bad_alloc();
}

void operator delete(void* block) noexcept
{
    std::free(block);
}

void operator delete(void* block, std::size_t) noexcept
{
    std::free(block);
}
