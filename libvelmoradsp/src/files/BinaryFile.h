#pragma once

#include "files/File.h"
#include "memory/MemoryBlock.h"
#include "memory/MemoryOutputStream.h"

namespace kvx {

// Whole files to and from memory.
class BinaryFile {
public:
    BinaryFile() = delete;

    // The whole file; fails as kvx::FileReader does. ReadData(block, file) is
    // true when every byte arrived.
    static bool ReadData(MemoryBlock& block, File const& file);
    static MemoryBlock ReadData(File const& file);

    // Saves the bytes as the file, under the policy for a file already there.
    // The bytes go to a temporary file beside it first; only once every write,
    // the flush and the close have succeeded is the old file moved away or
    // deleted and the new one put in its place. A failed save answers false
    // and leaves the old file as it was. The policy's refusals are exceptions.
    static bool WriteData(char const* data, unsigned long size, File const& file, Overwrite const& policy);
    static bool WriteData(MemoryOutputStream const& stream, File const& file, Overwrite const& policy);
};

} // namespace kvx
