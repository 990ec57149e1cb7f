#include "files/FileReader.h"

#include "common/Exceptions.h"

#include <algorithm>

namespace kvx {

FileReader::FileReader(File const& f) : file(f)
{
    if (!file.ExistsAsFile())
        throw exceptions::NoSuchFile(file, KVX_SOURCE_LOCATION);
    handle = FileHandle::OpenFileForReading(file);
    if (handle == FileHandle::none)
        throw exceptions::UnsupportedFile(file, KVX_SOURCE_LOCATION);
    // The size of what was opened, not of what the path names now.
    totalLength = std::max<int64_t>(FileHandle::GetSize(handle), 0);
}

FileReader::~FileReader()
{
    FileHandle::Close(handle);
}

int64_t FileReader::Read(void* buffer, int64_t count)
{
    if (count < 1)
        return 0;
    if (seekPending) {
        if (handle == FileHandle::none || !FileHandle::Seek(handle, position))
            return 0;
        seekPending = false;
    }
    int64_t const got = FileHandle::Read(handle, buffer, count);
    position += got;
    return got;
}

bool FileReader::SetPosition(int64_t newPosition)
{
    int64_t const clamped = newPosition < 0 ? 0 : (newPosition > totalLength ? totalLength : newPosition);
    if (clamped != position) {
        position = clamped;
        seekPending = true;
    }
    return true;
}

int64_t FileReader::Read(MemoryBlock& block)
{
    SetPosition(0);
    // A block's size is an unsigned long, 32 bits on some platforms: a longer
    // file is refused rather than read into a block cut short.
    auto const size = static_cast<unsigned long>(totalLength);
    if (static_cast<int64_t>(size) != totalLength || !block.SetSize(size, false))
        return 0;
    // One system read moves at most about 2 GiB: go on until the file is in.
    int64_t done = 0;
    while (done < totalLength) {
        int64_t const got = Read(block.GetData() + done, totalLength - done);
        if (got <= 0)
            break;
        done += got;
    }
    return done;
}

int64_t FileReader::Read(MemoryBlock& block, unsigned long count)
{
    return ReadIntoMemoryBlock(block, static_cast<int64_t>(count));
}

} // namespace kvx
