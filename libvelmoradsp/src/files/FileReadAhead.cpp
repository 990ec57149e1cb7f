/*
 * Read-ahead over one block of memory: the caller's window first, then one slot per window ahead.
 * The worker thread in Run fills free slots in file order, letting go of the lock while it reads.
 * Take either swaps the oldest ready slot's buffer with the caller's window, or has the caller
 * read the window itself. Both sides change state under one lock and announce it on one condition
 * variable, on which stop and the worker wait.
 */
#include "files/FileReadAhead.h"

#include <utility>

namespace kvx {

FileReadAhead::FileReadAhead(int64_t size, int64_t stride, int windowsAhead)
    : Thread("file read-ahead")
    , windowSize(size)
    , step(stride)
    , memory(static_cast<size_t>(size) * static_cast<size_t>(windowsAhead + 1))
    , callerWindow(memory.GetData())
    , slots(static_cast<size_t>(windowsAhead))
{
    // Only bytes a read brought are ever handed over: the pages need no zeros.
    for (size_t i = 0; i < slots.size(); ++i)
        slots[i].bytes = memory.GetData() + static_cast<int64_t>(i + 1) * windowSize;
}

FileReadAhead::~FileReadAhead()
{
    {
        std::lock_guard guard(lock);
        // Set under the lock, so that Run's wait cannot miss it between testing its condition and
        // sleeping.
        quitting = true;
    }
    changed.notify_all();
    StopThread(Milliseconds(-1));
}

void FileReadAhead::Start(FileHandle::Handle h, int64_t at)
{
    {
        std::unique_lock guard(lock);
        // Waits out a read under way, so that no read of the old handle or offset is left to fill
        // a slot after the new ones are stored.
        stop(guard);
        handle = h;
        nextOffset = at;
        active = true;
        ended = false;
    }
    if (!IsThreadRunning())
        StartThread();
    changed.notify_all();
}

bool FileReadAhead::Take(int64_t at, int64_t count, int64_t& start, int64_t& bytes)
{
    std::unique_lock guard(lock);
    if (ready == 0)
        return readHere(guard, at, count, start, bytes);
    Window& front = slots[first];
    // The oldest window does not cover the request, so read-ahead is abandoned and the caller
    // reads through the handle itself.
    if (!holds(front, at, count)) {
        stop(guard);
        return false;
    }
    // A swap instead of a copy: the caller's previous buffer becomes this slot's, for the worker
    // to fill again.
    std::swap(front.bytes, callerWindow);
    start = front.offset;
    bytes = front.got;
    first = (first + 1) % slots.size();
    --ready;
    guard.unlock();
    changed.notify_all();
    return true;
}

bool FileReadAhead::readHere(std::unique_lock<std::mutex>& guard, int64_t at, int64_t count, int64_t& start,
                             int64_t& bytes)
{
    // When the worker is reading the next window, the caller reads the same offset and marks it
    // taken, so that the worker drops its copy; otherwise it claims nextOffset and moves it on by
    // one step.
    bool const underWay = reading && !readTakenAlready;
    int64_t const from = underWay ? readingOffset : nextOffset;
    if (!active || (ended && !underWay) || !holds(Window{nullptr, from, windowSize}, at, count)) {
        stop(guard);
        return false;
    }
    if (underWay)
        readTakenAlready = true;
    else
        nextOffset = from + step;
    FileHandle::Handle const file = handle;
    guard.unlock();
    int64_t const got = readWindow(file, from, callerWindow);
    guard.lock();
    // A short window marks the end of the file, so the worker reads nothing after it.
    if (got < windowSize)
        ended = true;
    if (!holds(Window{nullptr, from, got}, at, count)) {
        stop(guard);
        return false;
    }
    start = from;
    bytes = got;
    return true;
}

void FileReadAhead::Cancel()
{
    std::unique_lock guard(lock);
    stop(guard);
}

bool FileReadAhead::holds(Window const& window, int64_t at, int64_t count) const noexcept
{
    return window.offset <= at && at + count <= window.offset + window.got;
}

void FileReadAhead::stop(std::unique_lock<std::mutex>& guard)
{
    // Waits until no read is under way, so that no slot is being written while the slots are
    // dropped.
    changed.wait(guard, [this] { return !reading; });
    active = false;
    ready = 0;
}

bool FileReadAhead::wantsRead() const noexcept
{
    return active && !reading && !ended && ready < slots.size();
}

void FileReadAhead::readNext(std::unique_lock<std::mutex>& guard)
{
    // No Take moves this slot's buffer while the read runs: it hands over
    // only the windows before it.
    Window& slot = slots[(first + ready) % slots.size()];
    unsigned char* const into = slot.bytes;
    int64_t const from = nextOffset;
    FileHandle::Handle const file = handle;
    reading = true;
    readTakenAlready = false;
    readingOffset = from;
    nextOffset = from + step;
    guard.unlock();
    int64_t const got = readWindow(file, from, into);
    guard.lock();
    reading = false;
    // The file ends within this window (or a read failed): nothing after it.
    if (got < windowSize)
        ended = true;
    // The caller read this window already: the slot stays free and the worker goes on from
    // nextOffset.
    if (readTakenAlready)
        return;
    slot.offset = from;
    slot.got = got;
    ++ready;
}

int64_t FileReadAhead::readWindow(FileHandle::Handle file, int64_t from, unsigned char* into) const noexcept
{
    int64_t done = 0;
    while (done < windowSize) {
        int64_t const n = FileHandle::ReadAt(file, from + done, into + done, windowSize - done);
        // A failed read or the end of the file leaves the window short, and the short count
        // reaches the caller.
        if (n <= 0)
            break;
        done += n;
    }
    return done;
}

void FileReadAhead::Run()
{
    std::unique_lock guard(lock);
    for (;;) {
        changed.wait(guard, [this] { return wantsRead() || quitting; });
        if (quitting)
            return;
        readNext(guard);
        // Wakes a caller waiting in stop for this read to end, and the worker's own wait tests
        // again for another read.
        changed.notify_all();
    }
}

} // namespace kvx
