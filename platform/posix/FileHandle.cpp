#include "files/FileHandle.h"

#include "common/Exceptions.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace kvx {

FileHandle::Handle FileHandle::OpenFileForReading(File const& file)
{
    try {
        String const& path = file.GetFullPathName();
        int const fd = ::open(path.GetCString(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0)
            return fd;
        int const error = errno;
        if (error == 0)
            throw exceptions::ErrorReadingFile(path, KVX_SOURCE_LOCATION);
        KVX_THROW("Error reading file " + path.Quoted('"') + " (" + String(std::strerror(error)) + ")");
    }
    KVX_CATCH_AND_RETHROW
}

FileHandle::Handle FileHandle::OpenFileForWriting(File const& file)
{
    try {
        String const& path = file.GetFullPathName();
        int fd = -1;
        if (file.ExistsAsFile()) {
            fd = ::open(path.GetCString(), O_RDWR | O_CLOEXEC);
            if (fd >= 0 && ::lseek(fd, 0, SEEK_END) < 0) {
                ::close(fd);
                fd = -1;
            }
        } else {
            fd = ::open(path.GetCString(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        }
        if (fd < 0)
            throw exceptions::UnsupportedFile(file, KVX_SOURCE_LOCATION);
        return fd;
    }
    KVX_CATCH_AND_RETHROW
}

int64_t FileHandle::Read(Handle handle, void* buffer, int64_t count)
{
    if (handle == none || count <= 0)
        return 0;
    ssize_t got;
    do
        got = ::read(static_cast<int>(handle), buffer, static_cast<size_t>(count));
    while (got < 0 && errno == EINTR);
    return got < 0 ? 0 : got;
}

int64_t FileHandle::ReadAt(Handle handle, int64_t offset, void* buffer, int64_t count)
{
    if (handle == none || count <= 0 || offset < 0)
        return 0;
    ssize_t got;
    do
        got = ::pread(static_cast<int>(handle), buffer, static_cast<size_t>(count), static_cast<off_t>(offset));
    while (got < 0 && errno == EINTR);
    return got < 0 ? 0 : got;
}

uint64_t FileHandle::Write(Handle handle, void const* data, uint64_t count)
{
    if (handle == none)
        return 0;
    uint64_t done = 0;
    while (done < count) {
        ssize_t const put = ::write(static_cast<int>(handle), static_cast<char const*>(data) + done, count - done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            break;
        done += static_cast<uint64_t>(put);
    }
    return done;
}

bool FileHandle::Seek(Handle handle, int64_t position)
{
    return handle != none && position >= 0 && ::lseek(static_cast<int>(handle), position, SEEK_SET) == position;
}

int64_t FileHandle::GetPosition(Handle handle)
{
    return handle == none ? -1 : ::lseek(static_cast<int>(handle), 0, SEEK_CUR);
}

bool FileHandle::Sync(Handle handle)
{
    return handle != none && ::fsync(static_cast<int>(handle)) == 0;
}

bool FileHandle::Close(Handle handle)
{
    return handle != none && ::close(static_cast<int>(handle)) == 0;
}

} // namespace kvx
