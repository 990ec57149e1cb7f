/*
 * Keeps formatted warnings in eight fixed slots that writers claim with a compare-and-swap, so the
 * playing thread takes no lock and makes no allocation. Each slot moves from free to writing to
 * full, and back to free once takeWarning has copied it out. A shared counter stamps each kept
 * warning so that the oldest is taken first. deferWarning and warnWhilePlaying both pass through
 * keep, which declines while deferring is off.
 */
#include "grelm/DeferredWarnings.h"

#include "grelm/LangMessages.h"

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace qvx_internal {

namespace {

enum SlotState : int { kFree, kWriting, kFull };

struct Slot {
    std::atomic<int> state {kFree};
    std::atomic<unsigned> order {0};
    char text[320] = {};
};

constexpr int kSlots = 8;
Slot slots[kSlots];
std::atomic<unsigned> nextOrder {0};
std::atomic<bool> deferring {false};

} // namespace

void deferWarnings(bool on) { deferring.store(on); }

namespace {

bool keep(char const* format, va_list args)
{
    if (!deferring.load())
        return false;
    for (Slot& slot : slots) {
        int expected = kFree;
        // The exchange claims the slot for one writer only, so a slot that another thread is
        // filling, or that still waits to be taken, is skipped.
        if (!slot.state.compare_exchange_strong(expected, kWriting, std::memory_order_acquire))
            continue;
        std::vsnprintf(slot.text, sizeof slot.text, format, args);
        slot.order.store(nextOrder.fetch_add(1), std::memory_order_relaxed);
        slot.state.store(kFull, std::memory_order_release);
        return true;
    }
    // Every slot is taken, so the warning is dropped; returning true still stops the caller from
    // reporting it.
    return true;
}

} // namespace

bool deferWarning(char const* format, ...)
{
    va_list args;
    va_start(args, format);
    bool const kept = keep(format, args);
    va_end(args);
    return kept;
}

void warnWhilePlaying(WarningSink sink, char const* format, ...)
{
    va_list args;
    va_start(args, format);
    if (!keep(format, args)) {
        // keep may already have read the arguments, so the list is started again before the report
        // reads them.
        va_end(args);
        va_start(args, format);
        if (sink == WarningSink::report)
            ComplexWarningV(format, args);
        else
            std::vfprintf(stderr, format, args);
    }
    va_end(args);
}

bool warningWaiting()
{
    return std::any_of(std::begin(slots), std::end(slots),
                       [](Slot const& s) { return s.state.load(std::memory_order_acquire) == kFull; });
}

bool takeWarning(char* out, int size)
{
    Slot* oldest = nullptr;
    for (Slot& slot : slots)
        if (slot.state.load(std::memory_order_acquire) == kFull &&
            (!oldest || slot.order.load(std::memory_order_relaxed) < oldest->order.load(std::memory_order_relaxed)))
            oldest = &slot;
    if (!oldest || size <= 0)
        return false;
    char const* begin = oldest->text;
    // Example: a kept "\nclip at 3 \n" comes out as "clip at 3", and a longer text is cut to size
    // - 1 characters.
    while (*begin == '\n')
        ++begin;
    int length = static_cast<int>(std::strlen(begin));
    while (length > 0 && (begin[length - 1] == '\n' || begin[length - 1] == ' '))
        --length;
    int const n = std::min(length, size - 1);
    std::memcpy(out, begin, static_cast<size_t>(n));
    out[n] = '\0';
    // This release pairs with the acquire exchange in keep, so a writer reuses the slot only after
    // this copy is done.
    oldest->state.store(kFree, std::memory_order_release);
    return true;
}

} // namespace qvx_internal
