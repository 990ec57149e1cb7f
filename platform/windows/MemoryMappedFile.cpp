#include "files/MemoryMappedFile.h"

#include "WindowsHeaders.h"

namespace kvx {

// Windows never maps: the sound-file readers read every sample through a file
// reader instead, so the object stays empty.
MemoryMappedFile::MemoryMappedFile(File const&, AccessMode const&) {}

MemoryMappedFile::MemoryMappedFile(FileReader const&) {}

void MemoryMappedFile::Prefault(int64_t, int64_t) const noexcept {}

MemoryMappedFile::~MemoryMappedFile()
{
    if (address != nullptr)
        UnmapViewOfFile(address);
    FileHandle::Close(handle);
}

} // namespace kvx
