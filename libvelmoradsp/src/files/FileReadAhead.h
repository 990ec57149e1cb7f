#pragma once

#include "concurrency/Thread.h"
#include "files/FileHandle.h"

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

namespace kvx {

// A stretch of a file read on a thread of its own while the caller works on
// what it read before. A reader that goes through a file in order then finds
// its next stretch in memory when it gets there: the copy out of the system's
// cache runs beside the caller's conversion instead of before it.
//
// The worker reads at an offset of its own and leaves the handle's position
// as it found it. On Windows such a read moves the position while it runs, so
// the caller reads through the handle itself only while no read is under way:
// after Take or Cancel. The thread starts with the first read asked for.
//
// A read the worker has not begun when the caller comes for its bytes is
// made by the caller itself: on a loaded machine the worker may wait for a
// processor for milliseconds, and the caller would wait for it to be woken
// and then to wake the caller in turn.
class FileReadAhead : private Thread {
public:
    explicit FileReadAhead(int64_t capacity);
    ~FileReadAhead() override;

    FileReadAhead(FileReadAhead const&) = delete;
    FileReadAhead& operator=(FileReadAhead const&) = delete;

    // Reads up to the capacity's bytes from offset on, once the read under
    // way, if any, has ended; its bytes are dropped.
    void Start(FileHandle::Handle handle, int64_t offset);
    // Waits for the read under way, or makes it when the worker has not
    // begun it. When its bytes hold [offset, offset +
    // count), swaps its buffer with `buffer` (of the same capacity), gives
    // where they start and how many came, and returns true. Otherwise, or
    // when no read was asked for, drops them and leaves the rest alone.
    bool Take(int64_t offset, int64_t count, std::unique_ptr<unsigned char[]>& buffer, int64_t& start,
              int64_t& bytes);
    // Waits for the read under way, if begun, and drops its bytes.
    void Cancel();

private:
    void Run() override;
    // With the lock, for a read the worker has not begun: makes it on the
    // caller's thread when its bytes are wanted, else drops it.
    void readHere(std::unique_lock<std::mutex>& guard, bool wanted);
    // With the lock, which it lets go of while it reads: the read asked for,
    // by whichever thread begins it, handed over as held.
    void makeRead(std::unique_lock<std::mutex>& guard);
    // Without the lock: up to the capacity's bytes, into the buffer.
    int64_t readWindow(FileHandle::Handle file, int64_t from) noexcept;
    // With the lock: the read asked for is the caller's to make or to drop.
    bool waitingForWorker() const noexcept { return reading && !begun; }

    int64_t const capacity;
    std::unique_ptr<unsigned char[]> buffer;
    std::mutex lock;
    std::condition_variable changed;
    // Under the lock. While `reading` and `begun`, the buffer belongs to the
    // thread that began the read.
    bool reading = false;
    bool begun = false;
    bool holding = false;
    bool quitting = false;
    FileHandle::Handle handle = FileHandle::none;
    int64_t offset = 0;
    int64_t got = 0;
};

} // namespace kvx
