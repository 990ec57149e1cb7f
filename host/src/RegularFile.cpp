/*
 * Opens a path with O_NONBLOCK, so a named pipe without a writer cannot block the open. It then
 * checks the opened descriptor with fstat. A non-regular file is closed, the reason is kept in
 * why, and a console error is posted when a caller is named. A regular file has O_NONBLOCK cleared
 * again, so later reads behave normally. The descriptor is closed by the destructor unless
 * release() hands it over.
 */
#include "RegularFile.h"

#include "Runtime.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace maxhost {

namespace {

// What a path that is no regular file is, for the runner's refusal.
std::string kindOf(mode_t mode)
{
    if (S_ISFIFO(mode))
        return "a named pipe";
    return S_ISDIR(mode) ? "a folder" : "a device or a socket";
}

void refuse(const char* caller, const std::filesystem::path& file)
{
    if (caller != nullptr)
        Runtime::get().console.postText(ConsoleLine::Kind::Error, nullptr,
                                        std::string(caller) + ": " + file.string() + " is not a regular file");
}

} // namespace

RegularFile::RegularFile(const std::filesystem::path& file, int flags, const char* caller)
{
    struct stat status {};
    // O_CLOEXEC keeps the descriptor out of child processes. The 0644 mode matters only when the
    // flags include O_CREAT.
    int const opened = ::open(file.c_str(), flags | O_CLOEXEC | O_NONBLOCK, 0644);
    if (opened < 0) {
        int const error = errno;
        why = std::strerror(error);
        // A socket cannot be opened at all: say what it is.
        if (error == ENXIO && ::stat(file.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
            why = "it is " + kindOf(status.st_mode) + ", not a file";
            refuse(caller, file);
        }
        return;
    }
    bool const known = ::fstat(opened, &status) == 0;
    // A failed fstat keeps the system's error text and posts nothing. A known non-regular file is
    // refused with its kind.
    if (!known || !S_ISREG(status.st_mode)) {
        why = known ? "it is " + kindOf(status.st_mode) + ", not a file" : std::string(std::strerror(errno));
        if (known)
            refuse(caller, file);
        ::close(opened);
        return;
    }
    ::fcntl(opened, F_SETFL, ::fcntl(opened, F_GETFL) & ~O_NONBLOCK);
    fd = opened;
}

RegularFile::~RegularFile()
{
    if (fd >= 0)
        ::close(fd);
}

int RegularFile::release()
{
    int const kept = fd;
    // After release the destructor closes nothing, and reads and size() report nothing.
    fd = -1;
    return kept;
}

std::size_t RegularFile::readAt(std::uint64_t offset, void* buffer, std::size_t count) const
{
    std::size_t got = 0;
    while (fd >= 0 && got < count) {
        // pread leaves the file offset alone. The loop retries on EINTR and continues after short
        // reads, stopping at end of file or on an error with the bytes got so far.
        ssize_t const n = ::pread(fd, static_cast<char*>(buffer) + got, count - got, static_cast<off_t>(offset + got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    return got;
}

std::uint64_t RegularFile::size() const
{
    struct stat status {};
    if (fd < 0 || ::fstat(fd, &status) != 0)
        return 0;
    return static_cast<std::uint64_t>(status.st_size);
}

} // namespace maxhost
