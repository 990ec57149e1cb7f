#include "files/FileHandle.h"

#include "common/Exceptions.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kvx {

namespace {

// What a path that is not a regular file is, for the refusal.
char const* kindOf(mode_t mode)
{
    if (S_ISFIFO(mode))
        return "a named pipe";
    if (S_ISCHR(mode))
        return "a character device";
    if (S_ISBLK(mode))
        return "a block device";
    if (S_ISSOCK(mode))
        return "a socket";
    if (S_ISDIR(mode))
        return "a folder";
    return "something else";
}

[[noreturn]] void failToRead(String const& path, String const& reason)
{
    KVX_THROW("Error reading file " + path.Quoted('"') + " (" + reason + ")");
}

[[noreturn]] void refuse(String const& path, mode_t mode)
{
    throw exceptions::NotAFile(path, kindOf(mode), KVX_SOURCE_LOCATION);
}

// Opened without waiting, so that a named pipe with no writer or a device
// cannot hold the thread.
int openWithoutWaiting(String const& path)
{
    int const fd = ::open(path.GetCString(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd >= 0)
        return fd;
    int const error = errno;
    // A socket cannot be opened at all: say what it is.
    struct stat status {};
    if (error == ENXIO && ::stat(path.GetCString(), &status) == 0 && !S_ISREG(status.st_mode))
        refuse(path, status.st_mode);
    if (error == 0)
        throw exceptions::ErrorReadingFile(path, KVX_SOURCE_LOCATION);
    failToRead(path, std::strerror(error));
}

// The test is made on the open file: nothing can take the path's place
// between a test and the open.
void closeUnlessRegular(int fd, String const& path)
{
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        int const error = errno;
        ::close(fd);
        failToRead(path, std::strerror(error));
    }
    if (!S_ISREG(status.st_mode)) {
        ::close(fd);
        refuse(path, status.st_mode);
    }
}

} // namespace

// Every refusal here is already the library's exception, logged once where
// it is made: passing it on through a catch here would log it again.
FileHandle::Handle FileHandle::OpenFileForReading(File const& file)
{
    String const& path = file.GetFullPathName();
    int const fd = openWithoutWaiting(path);
    closeUnlessRegular(fd, path);
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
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

int64_t FileHandle::GetSize(Handle handle)
{
    struct stat status {};
    if (handle == none || ::fstat(static_cast<int>(handle), &status) != 0)
        return -1;
    return static_cast<int64_t>(status.st_size);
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
