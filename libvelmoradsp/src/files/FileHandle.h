#pragma once

#include "files/File.h"

#include <cstdint>

namespace kvx {

// The platform's open-file handle and the few calls the readers and writers
// make on it. A handle is an integer; none is -1.
class FileHandle {
public:
    using Handle = intptr_t;
    static constexpr Handle none = -1;

    FileHandle() = delete;

    // Opened for reading only, without waiting for anything: a path that is
    // not a regular file (a named pipe, a device, a socket) is refused. A
    // refused open is an exception naming the reason.
    static Handle OpenFileForReading(File const& file);
    // An existing file is opened at its end, so that writes append; a missing
    // one is created. A refused open is kvx::exceptions::UnsupportedFile.
    static Handle OpenFileForWriting(File const& file);

    // Each returns the bytes moved (0 on failure); Write moves all it can.
    static int64_t Read(Handle handle, void* buffer, int64_t count);
    // Up to count bytes from offset on, the handle's position left where it
    // was. On Windows the position moves while the read runs: no other read
    // of the handle may run beside it.
    static int64_t ReadAt(Handle handle, int64_t offset, void* buffer, int64_t count);
    static uint64_t Write(Handle handle, void const* data, uint64_t count);
    // True when the handle's position landed exactly there.
    static bool Seek(Handle handle, int64_t position);
    // The handle's position, or -1.
    static int64_t GetPosition(Handle handle);
    // The size of the open file, or -1.
    static int64_t GetSize(Handle handle);
    // Flushes what was written to the disk.
    static bool Sync(Handle handle);
    static bool Close(Handle handle);
};

} // namespace kvx
