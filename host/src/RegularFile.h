#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace maxhost {

// A file the host opens for an object (path_opensysfile, sndfile_info, the
// type a search reports). The open never waits, and what is not a regular
// file (a named pipe, a device, a socket) is closed again and refused, the
// test made on what was opened: a named pipe without a writer must not hold
// the thread that asked. The descriptor is closed with the object.
class RegularFile {
public:
    // flags: those of open(2). `caller` names the host call in the console
    // error that a refusal posts; null posts nothing.
    RegularFile(const std::filesystem::path& file, int flags, const char* caller);
    ~RegularFile();
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;

    bool isOpen() const { return fd >= 0; }
    // Why it did not open: what the path is ("it is a named pipe, not a
    // file") or the system's error text; empty when open.
    const std::string& failure() const { return why; }
    // The descriptor, still owned by this object; -1 when not open.
    int descriptor() const { return fd; }
    // The descriptor, which the caller then owns and closes; -1 when not open.
    int release();

    // Up to `count` bytes from `offset` on; the count read, 0 at the end or on failure.
    std::size_t readAt(std::uint64_t offset, void* buffer, std::size_t count) const;
    // The size of the open file, 0 when unknown.
    std::uint64_t size() const;

private:
    int fd = -1;
    std::string why;
};

} // namespace maxhost
