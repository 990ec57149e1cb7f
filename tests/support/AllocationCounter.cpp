#include "AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace {

thread_local long* activeCounter = nullptr;

void* countedAllocation(std::size_t size)
{
    if (activeCounter != nullptr)
        ++*activeCounter;
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

} // namespace

namespace testing_support {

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
