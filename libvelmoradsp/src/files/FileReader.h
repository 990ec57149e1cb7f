#pragma once

#include "files/File.h"
#include "files/FileHandle.h"
#include "memory/InputStream.h"
#include "memory/MemoryBlock.h"

namespace kvx {

// A seekable byte stream over a file, without buffering of its own: each Read
// is one system read, and a seek costs nothing until the next read. The length
// is the file's size when the reader was made.
class FileReader : public InputStream {
public:
    // Throws kvx::exceptions::NoSuchFile when the path is not an existing file.
    explicit FileReader(File const& file);
    ~FileReader() override;

    FileReader(FileReader const&) = delete;
    FileReader& operator=(FileReader const&) = delete;

    int64_t GetTotalLength() const override { return totalLength; }
    bool IsExhausted() const override { return position >= totalLength; }
    // Up to count bytes at the position; a short count is returned as it comes.
    int64_t Read(void* buffer, int64_t count) override;
    int64_t GetPosition() const override { return position; }
    // Clamped to [0, length]; the file is touched at the next read only.
    bool SetPosition(int64_t newPosition) override;

    int64_t GetSize() const noexcept { return totalLength; }
    // The whole file from its start into the block, sized to the file.
    int64_t Read(MemoryBlock& block);
    int64_t Read(MemoryBlock& block, unsigned long count);
    File const& GetFileName() const noexcept { return file; }
    // The open handle, for what maps the file without opening it again.
    FileHandle::Handle GetHandle() const noexcept { return handle; }

private:
    File file;
    int64_t totalLength = 0;
    int64_t position = 0;
    FileHandle::Handle handle = FileHandle::none;
    bool seekPending = true;
};

} // namespace kvx
