#include "files/FileReadAhead.h"

namespace kvx {

FileReadAhead::FileReadAhead(int64_t size) : Thread("file read-ahead"), capacity(size)
{
    buffer = std::make_unique<unsigned char[]>(static_cast<size_t>(capacity));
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
        changed.wait(guard, [this] { return !reading; });
        handle = h;
        offset = at;
        reading = true;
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
    changed.wait(guard, [this] { return !reading; });
    holding = false;
}

void FileReadAhead::Run()
{
    std::unique_lock guard(lock);
    for (;;) {
        changed.wait(guard, [this] { return reading || quitting; });
        if (quitting)
            return;
        FileHandle::Handle const file = handle;
        int64_t const from = offset;
        guard.unlock();
        int64_t done = 0;
        while (done < capacity) {
            int64_t const n = FileHandle::ReadAt(file, from + done, buffer.get() + done, capacity - done);
            if (n <= 0)
                break;
            done += n;
        }
        guard.lock();
        got = done;
        reading = false;
        holding = true;
        changed.notify_all();
    }
}

} // namespace kvx
