#pragma once

#include "files/File.h"
#include "files/FileHandle.h"

#include <cstdint>

namespace kvx {

class FileReader;

// A whole file mapped into memory. The object always exists: a file that
// cannot be opened or mapped leaves no address and an empty range.
class MemoryMappedFile {
public:
    enum class AccessMode : int { ReadOnly = 0, ReadWrite = 1 };

    MemoryMappedFile(File const& file, AccessMode const& mode);
    // The reader's file, read-only, through the handle the reader holds open:
    // the file is not opened a second time.
    explicit MemoryMappedFile(FileReader const& reader);
    ~MemoryMappedFile();

    MemoryMappedFile(MemoryMappedFile const&) = delete;
    MemoryMappedFile& operator=(MemoryMappedFile const&) = delete;

    void* GetData() const noexcept { return address; }
    int64_t GetRangeStart() const noexcept { return rangeStart; }
    int64_t GetRangeEnd() const noexcept { return rangeEnd; }
    int64_t GetSize() const noexcept { return rangeEnd - rangeStart; }

    // Maps in the pages of the bytes from offset on (within the range) ahead
    // of reading them: one call for the lot instead of a page fault for
    // every few pages. Only advice: the bytes read the same without it.
    void Prefault(int64_t offset, int64_t size) const noexcept;

private:
    void map(int fd, bool writable);

    void* address = nullptr;
    int64_t rangeStart = 0;
    int64_t rangeEnd = 0;
    FileHandle::Handle handle = FileHandle::none;
};

} // namespace kvx
