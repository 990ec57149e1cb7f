#pragma once

// A counted handle on a module: patches and their parts share modules, and
// the last handle to go deletes the module. The count is plain: handles are
// made and dropped only while a graph is built or torn down.

#include <utility>

template <class T>
class refcnt_ptr {
public:
    refcnt_ptr() = default;
    explicit refcnt_ptr(T* p) : ptr(p)
    {
        if (ptr)
            ++ptr->mRefCount;
    }
    refcnt_ptr(refcnt_ptr const& other) : refcnt_ptr(other.ptr) {}
    refcnt_ptr(refcnt_ptr&& other) noexcept : ptr(std::exchange(other.ptr, nullptr)) {}
    refcnt_ptr& operator=(refcnt_ptr other) noexcept
    {
        std::swap(ptr, other.ptr);
        return *this;
    }
    ~refcnt_ptr()
    {
        if (ptr && --ptr->mRefCount <= 0)
            delete ptr;
    }

    T* get() const { return ptr; }
    T* operator->() const { return ptr; }
    T& operator*() const { return *ptr; }
    explicit operator bool() const { return ptr != nullptr; }

private:
    T* ptr = nullptr;
};
