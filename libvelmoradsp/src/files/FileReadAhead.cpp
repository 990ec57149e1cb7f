#include "files/FileReadAhead.h"

namespace kvx {

FileReadAhead::FileReadAhead(int64_t size) : Thread("file read-ahead"), capacity(size)
{
    // Only bytes a read brought are ever handed over: the pages need no zeros.
    buffer = std::make_unique_for_overwrite<unsigned char[]>(static_cast<size_t>(capacity));
}

FileReadAhead::~FileReadAhead()
{
    {
        std::lock_guard guard(lock);
        quitting = true;
    }
    changed.notify_all();
    StopThread(Milliseconds(-1));
}

void FileReadAhead::Start(FileHandle::Handle h, int64_t at)
{
    {
        std::unique_lock guard(lock);
        changed.wait(guard, [this] { return !reading || !begun; });
        handle = h;
        offset = at;
        reading = true;
        begun = false;
        holding = false;
    }
    if (!IsThreadRunning())
        StartThread();
    changed.notify_all();
}

bool FileReadAhead::Take(int64_t at, int64_t count, std::unique_ptr<unsigned char[]>& into, int64_t& start,
                         int64_t& bytes)
{
    std::unique_lock guard(lock);
    if (waitingForWorker())
        readHere(guard, offset <= at && at + count <= offset + capacity);
    changed.wait(guard, [this] { return !reading; });
    bool const holds = holding && offset <= at && at + count <= offset + got;
    holding = false;
    if (!holds)
        return false;
    buffer.swap(into);
    start = offset;
    bytes = got;
    return true;
}

void FileReadAhead::Cancel()
{
    std::unique_lock guard(lock);
    if (waitingForWorker())
        readHere(guard, false);
    changed.wait(guard, [this] { return !reading; });
    holding = false;
}

void FileReadAhead::readHere(std::unique_lock<std::mutex>& guard, bool wanted)
{
    holding = false;
    if (!wanted) {
        reading = false;
        return;
    }
    makeRead(guard);
}

void FileReadAhead::makeRead(std::unique_lock<std::mutex>& guard)
{
    begun = true;
    FileHandle::Handle const file = handle;
    int64_t const from = offset;
    guard.unlock();
    int64_t const done = readWindow(file, from);
    guard.lock();
    got = done;
    reading = false;
    holding = true;
}

int64_t FileReadAhead::readWindow(FileHandle::Handle file, int64_t from) noexcept
{
    int64_t done = 0;
    while (done < capacity) {
        int64_t const n = FileHandle::ReadAt(file, from + done, buffer.get() + done, capacity - done);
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
        changed.wait(guard, [this] { return waitingForWorker() || quitting; });
        if (quitting)
            return;
        makeRead(guard);
        changed.notify_all();
    }
}

} // namespace kvx
