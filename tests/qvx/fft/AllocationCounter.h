#pragma once

// Counts the calls of operator new made on this thread while an AllocationCounter lives.
// The test program replaces the global operator new for this.
class AllocationCounter {
public:
    AllocationCounter();
    ~AllocationCounter();
    AllocationCounter(const AllocationCounter&) = delete;
    AllocationCounter& operator=(const AllocationCounter&) = delete;

    long count() const;

private:
    long mStart;
};
