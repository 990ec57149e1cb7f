#pragma once

#include <cstddef>
#include <memory>

namespace kvx {

// Each thread that takes blocks through it keeps the last block it let go,
// for the next one of the same size it asks for: a receiver that decodes and
// drops one packet after another then takes its messages' room without the
// heap. A block let go while the room is held, on a thread that never took
// one (the audio thread), or once the thread is ending, goes back to the heap.
class SpareBlock {
public:
    // The spare block when it has this size, else null; opens the thread's room.
    static void* Take(std::size_t bytes) noexcept;
    // False when the block must go back to the heap. The block comes from the
    // plain ::operator new (not an aligned form): the thread's end frees it so.
    static bool Keep(void* block, std::size_t bytes) noexcept;

    // The standard allocator, through the spare block for single objects.
    template <typename T>
    struct Allocator {
        using value_type = T;

        Allocator() noexcept = default;
        template <typename U>
        Allocator(Allocator<U> const&) noexcept
        {
        }

        // Over-aligned objects come from the aligned ::operator new, which the
        // room cannot free: they bypass it.
        static constexpr bool kThroughTheRoom = alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__;

        T* allocate(std::size_t n)
        {
            if (kThroughTheRoom && n == 1)
                if (void* spare = Take(sizeof(T)))
                    return static_cast<T*>(spare);
            return std::allocator<T>().allocate(n);
        }

        void deallocate(T* block, std::size_t n) noexcept
        {
            if (kThroughTheRoom && n == 1 && Keep(block, sizeof(T)))
                return;
            std::allocator<T>().deallocate(block, n);
        }

        template <typename U>
        bool operator==(Allocator<U> const&) const noexcept
        {
            return true;
        }
    };
};

} // namespace kvx
