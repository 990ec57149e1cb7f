#pragma once

namespace testing_support {

// Counts the heap allocations that the calling thread makes while it is alive
// (every operator new of the test program passes through the counter, and,
// outside the sanitizer builds, every malloc, calloc and realloc).
class AllocationCounter {
public:
    AllocationCounter() noexcept;
    ~AllocationCounter();
    AllocationCounter(AllocationCounter const&) = delete;
    AllocationCounter& operator=(AllocationCounter const&) = delete;

    long count() const noexcept { return allocations; }

private:
    long allocations = 0;
    long* previous = nullptr;
};

} // namespace testing_support
