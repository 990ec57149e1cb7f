#pragma once

// The element store of the vectors and matrices, and the reference through
// which several containers share one store. The store object and the use
// count come from malloc, like the elements; the count is a plain int, so a
// store and all its sharers belong to one thread at a time.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <utility>
#include <vector>

#include "grelm/aligned_allocator.h"
#include "grelm/error.h"

namespace grelm::Container {

template <class T>
using Store = std::vector<T, allocator::aligned_allocator<T>>;

namespace detail {

// n copies of value, or n value-initialised elements when value is null (so
// that the inner containers of a container of containers never share).
template <class T>
Store<T>* newStore(std::size_t n, T const* value)
{
    void* raw = std::malloc(sizeof(Store<T>));
    if (!raw)
        throw std::bad_alloc();
    try {
        return value ? new (raw) Store<T>(n, *value) : new (raw) Store<T>(n);
    } catch (...) {
        std::free(raw);
        throw;
    }
}

template <class T>
void growTo(Store<T>& s, std::size_t n, T const* value)
{
    if (value)
        s.resize(n, *value);
    else
        s.resize(n);
}

inline constexpr char const* kOrientationMessage =
    "adjustment of orientation failed for 2d argument object Vector<>::operator=(OBJS)";

// The container error: "<class>:: <message><detail>" in at most 199 characters.
[[noreturn]] inline void containerError(char const* className, char const* message, char const* detail)
{
    char text[200];
    std::snprintf(text, sizeof text, "%s:: %s%s", className, message, detail);
    GrelmError(text);
}

} // namespace detail

template <class T>
class SharedStore {
public:
    explicit SharedStore(std::size_t n = 0, T const* value = nullptr) : store(detail::newStore(n, value))
    {
        count = static_cast<int*>(std::malloc(sizeof(int)));
        if (!count) {
            destroyStore();
            throw std::bad_alloc();
        }
        *count = 1;
    }
    // A sharing copy: the use count goes up by one.
    SharedStore(SharedStore const& other) noexcept : store(other.store), count(other.count), owned(other.owned)
    {
        ++*count;
    }
    SharedStore& operator=(SharedStore const&) = delete;
    ~SharedStore() { release(); }

    // Lets go of this store and shares other's.
    void share(SharedStore const& other) noexcept
    {
        if (other.store == store)
            return;
        ++*other.count;
        release();
        store = other.store;
        count = other.count;
        owned = other.owned;
    }

    void swap(SharedStore& other) noexcept
    {
        std::swap(store, other.store);
        std::swap(count, other.count);
        std::swap(owned, other.owned);
    }

    // Replaces the store by a private one holding its first keep elements,
    // grown to n elements, with room for at least capacity.
    void detach(std::size_t keep, std::size_t n, T const* value, std::size_t capacity)
    {
        SharedStore fresh;
        fresh->reserve(std::max(n, capacity));
        fresh->assign(store->begin(), store->begin() + static_cast<std::ptrdiff_t>(std::min(keep, store->size())));
        detail::growTo(*fresh, n, value);
        swap(fresh);
    }

    Store<T>& operator*() const { return *store; }
    Store<T>* operator->() const { return store; }
    int useCount() const { return *count; }
    bool shared() const { return *count > 1; }
    bool owner() const { return owned; }

private:
    void destroyStore() noexcept
    {
        store->~Store<T>();
        std::free(store);
    }

    // GCC 12 cannot see that two sharers never both reach a count of 0 and
    // reports the second decrement as a use after free.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuse-after-free"
#endif
    void release() noexcept
    {
        if (--*count <= 0) {
            if (owned)
                destroyStore();
            std::free(count);
        }
    }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

    Store<T>* store;
    int* count = nullptr;
    bool owned = true;
};

} // namespace grelm::Container
