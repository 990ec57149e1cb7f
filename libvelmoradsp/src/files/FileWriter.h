#pragma once

#include "files/File.h"
#include "files/FileHandle.h"

#include <cstdint>

namespace kvx {

// Appends bytes to a file, creating it and its folder when missing.
class FileWriter {
public:
    // Throws when the folder cannot be created; a file that cannot be opened
    // is kvx::exceptions::UnsupportedFile.
    explicit FileWriter(File const& file);
    ~FileWriter();

    FileWriter(FileWriter const&) = delete;
    FileWriter& operator=(FileWriter const&) = delete;

    // True when every byte was written. Without a handle only 0 bytes succeed.
    bool Write(void const* data, unsigned long count);
    // Flushes the bytes to the disk and closes the file; false when either
    // fails, so that a save can tell that its file is incomplete.
    bool Close();

    int64_t GetPosition() const noexcept { return position; }

private:
    File file;
    int64_t position = 0;
    FileHandle::Handle handle = FileHandle::none;
};

} // namespace kvx
