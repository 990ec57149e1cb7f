#include "files/MemoryMappedFile.h"

#include "files/FileReader.h"

#include <algorithm>
#include <cstdint>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace kvx {

MemoryMappedFile::MemoryMappedFile(File const& file, AccessMode const& mode) : rangeEnd(static_cast<int64_t>(file.GetSize()))
{
    bool const writable = mode == AccessMode::ReadWrite;
    String const& path = file.GetFullPathName();
    int const fd = path.IsEmpty() ? -1
                   : writable     ? ::open(path.GetCString(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)
                                  : ::open(path.GetCString(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        rangeEnd = 0;
        return;
    }
    handle = fd;
    map(fd, writable);
}

MemoryMappedFile::MemoryMappedFile(FileReader const& reader) : rangeEnd(reader.GetSize())
{
    // The mapping stays valid after the reader closes its handle.
    map(static_cast<int>(reader.GetHandle()), false);
}

void MemoryMappedFile::map(int fd, bool writable)
{
    void* mapped = MAP_FAILED;
    if (fd >= 0 && rangeEnd > rangeStart)
        mapped = ::mmap(nullptr, static_cast<size_t>(rangeEnd - rangeStart), PROT_READ | (writable ? PROT_WRITE : 0),
                        MAP_SHARED, fd, rangeStart);
    if (mapped == MAP_FAILED) {
        rangeStart = rangeEnd = 0;
        return;
    }
    address = mapped;
    ::madvise(address, static_cast<size_t>(rangeEnd - rangeStart), MADV_SEQUENTIAL);
    // Where the page cache holds the file in big folios, the map may use big
    // pages too: far fewer translations to walk for a long sequential read.
    ::madvise(address, static_cast<size_t>(rangeEnd - rangeStart), MADV_HUGEPAGE);
}

void MemoryMappedFile::Prefault(int64_t offset, int64_t size) const noexcept
{
    int64_t const end = std::min(offset + size, GetSize());
    if (address == nullptr || offset < 0 || end <= offset)
        return;
    auto const page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
    auto const first = reinterpret_cast<uintptr_t>(address) + static_cast<uintptr_t>(offset);
    uintptr_t const aligned = first & ~(page - 1);
    auto const last = reinterpret_cast<uintptr_t>(address) + static_cast<uintptr_t>(end);
#ifdef MADV_POPULATE_READ
    // Kernels before 5.14 refuse the advice: their faults map the pages as before.
    ::madvise(reinterpret_cast<void*>(aligned), last - aligned, MADV_POPULATE_READ);
#else
    (void)last;
#endif
}

MemoryMappedFile::~MemoryMappedFile()
{
    if (address != nullptr)
        ::munmap(address, static_cast<size_t>(rangeEnd - rangeStart));
    FileHandle::Close(handle);
}

} // namespace kvx
