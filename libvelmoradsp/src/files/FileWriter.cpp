/*
 * Opens the file once for writing, after creating its folder, and counts bytes from the position
 * the handle reports. Close syncs and releases the handle, and after that only writes of zero
 * bytes succeed.
 */
#include "files/FileWriter.h"

#include "common/Exception.h"

namespace kvx {

FileWriter::FileWriter(File const& f) : file(f)
{
    if (!file.CreateDirectoryFor())
        KVX_THROW("Couldn't create or write in folder " + file.getPathUpToLastSlash().Quoted('"'));
    handle = FileHandle::OpenFileForWriting(file);
    position = FileHandle::GetPosition(handle);
    // A handle that cannot report its position is dropped, which leaves the writer with no handle
    // and position 0.
    if (position < 0) {
        FileHandle::Close(handle);
        handle = FileHandle::none;
        position = 0;
    }
}

FileWriter::~FileWriter()
{
    FileHandle::Close(handle);
}

bool FileWriter::Write(void const* data, unsigned long count)
{
    if (handle == FileHandle::none)
        return count == 0;
    uint64_t const written = FileHandle::Write(handle, data, count);
    position += static_cast<int64_t>(written);
    return written == count;
}

bool FileWriter::Close()
{
    if (handle == FileHandle::none)
        return false;
    bool const synced = FileHandle::Sync(handle);
    bool const closed = FileHandle::Close(handle);
    handle = FileHandle::none;
    return synced && closed;
}

} // namespace kvx
