#pragma once

#include "concurrency/Thread.h"
#include "files/FileHandle.h"
#include "memory/LargePageBlock.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

namespace kvx {

// Windows of a file read in order on a thread of its own, up to a few ahead
// of the caller, while the caller works on the window it holds. A reader
// that goes through a file in order then finds its next window in memory
// when it gets there: the copies out of the system's cache run beside the
// caller's conversion instead of before it. Several windows ahead, not one,
// so that the worker keeps ahead over the milliseconds a loaded machine may
// leave it waiting for a processor, and both threads have work at once.
//
// Window k of a run of reads starts `step` bytes after window k - 1; a step
// shorter than the window makes consecutive windows overlap, so that a read
// crossing the end of one lies whole in the next. Every window, the
// caller's included, lives in one block of memory (see LargePageBlock).
//
// The worker reads at offsets of its own and leaves the handle's position as
// it found it. On Windows such a read moves the position while it runs and
// two of them at once may leave it elsewhere, so the caller reads through
// the handle itself only while the worker reads nothing (after a failed Take,
// or Cancel) and places the handle before each of its own reads. The thread
// starts with the first read asked for.
//
// The caller never waits for the worker. When the window it comes for is not
// read yet, it reads it itself: on a loaded machine the worker may wait for a
// processor for milliseconds, before its read or in the middle of it, and a
// caller waiting for it would wait as long. A read of that window the worker
// has under way is then dropped when it ends, and the worker goes on with the
// window after.
class FileReadAhead : private Thread {
public:
    FileReadAhead(int64_t windowSize, int64_t step, int windowsAhead);
    ~FileReadAhead() override;

    FileReadAhead(FileReadAhead const&) = delete;
    FileReadAhead& operator=(FileReadAhead const&) = delete;

    // The window the caller holds, its own to write and read until a Take
    // hands it another.
    unsigned char* GetCallerWindow() const noexcept { return callerWindow; }
    int64_t GetWindowSize() const noexcept { return windowSize; }

    // Reads windows from offset on, once the read under way, if any, has
    // ended; the windows read before are dropped.
    void Start(FileHandle::Handle handle, int64_t offset);
    // The next window, read ahead or read here into the caller's window.
    // When its bytes hold [offset, offset + count), makes it the caller's
    // window, gives where its bytes start and how many came, and returns
    // true: the worker goes on with the windows after it. Otherwise, or when
    // no window is coming, drops the windows read ahead and stops.
    bool Take(int64_t offset, int64_t count, int64_t& start, int64_t& bytes);
    // Waits for the worker's read under way, if any, and drops every window read ahead.
    void Cancel();

private:
    struct Window {
        unsigned char* bytes = nullptr;
        int64_t offset = 0;
        int64_t got = 0;
    };

    void Run() override;
    // With the lock: whether the worker is to read another window now.
    bool wantsRead() const noexcept;
    // On the worker, with the lock, which it lets go of while it reads: the
    // next window, into the next free slot.
    void readNext(std::unique_lock<std::mutex>& guard);
    // On the caller, with the lock, which it lets go of while it reads: the
    // next window the caller has not been handed, into the caller's window.
    bool readHere(std::unique_lock<std::mutex>& guard, int64_t at, int64_t count, int64_t& start, int64_t& bytes);
    // Without the lock: up to a window's bytes, into the buffer.
    int64_t readWindow(FileHandle::Handle file, int64_t from, unsigned char* into) const noexcept;
    // With the lock: waits for the worker's read under way and drops every window.
    void stop(std::unique_lock<std::mutex>& guard);
    bool holds(Window const& window, int64_t offset, int64_t count) const noexcept;

    int64_t const windowSize;
    int64_t const step;
    LargePageBlock memory;
    unsigned char* callerWindow;

    std::mutex lock;
    std::condition_variable changed;
    // Under the lock. The windows read ahead, oldest first, from slot `first`
    // on; the worker's read under way writes the slot after the last of them,
    // from `readingOffset` on, and is dropped when the caller took that
    // window already. `nextOffset` is where the first window nobody has
    // begun starts.
    std::vector<Window> slots;
    size_t first = 0;
    size_t ready = 0;
    bool active = false;
    bool reading = false;
    bool readTakenAlready = false;
    bool ended = false;
    bool quitting = false;
    FileHandle::Handle handle = FileHandle::none;
    int64_t readingOffset = 0;
    int64_t nextOffset = 0;
};

} // namespace kvx
