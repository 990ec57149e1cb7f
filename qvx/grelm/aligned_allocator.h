#pragma once

// The allocator of every store in the library: plain malloc and free, whose
// blocks start on a 16-byte boundary on the target platforms (the wide copies
// and the four-wide evaluation rely on it).

#include <cstddef>
#include <cstdlib>
#include <new>

namespace grelm::allocator {

template <class T>
class aligned_allocator {
public:
    using value_type = T;

    aligned_allocator() noexcept = default;
    template <class U>
    aligned_allocator(aligned_allocator<U> const&) noexcept
    {
    }

    T* allocate(std::size_t n)
    {
        if (n > static_cast<std::size_t>(-1) / sizeof(T))
            throw std::bad_alloc();
        void* p = std::malloc(n * sizeof(T) == 0 ? 1 : n * sizeof(T));
        if (!p)
            throw std::bad_alloc();
        return static_cast<T*>(p);
    }

    void deallocate(T* p, std::size_t) noexcept { std::free(p); }

    template <class U>
    bool operator==(aligned_allocator<U> const&) const noexcept
    {
        return true;
    }
};

} // namespace grelm::allocator
