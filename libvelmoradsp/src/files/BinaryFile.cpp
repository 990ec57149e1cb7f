/*
 * Reads whole files into memory blocks, and writes bytes as a file by way of a temporary file
 * beside it. A write checks the policy, makes the folder, writes and closes the temporary file,
 * sends the old file to the Trash only under MoveOldToTrash, and then moves the temporary file
 * over the path. Each failure after the temporary file exists deletes it before answering false or
 * rethrowing.
 */
#include "files/BinaryFile.h"

#include "common/Exception.h"
#include "files/FileReader.h"
#include "files/FileWriter.h"

namespace kvx {

bool BinaryFile::ReadData(MemoryBlock& block, File const& file)
{
    FileReader reader(file);
    // Comparing with the total length makes a short read answer false, not only a refused one.
    return reader.Read(block) == reader.GetTotalLength();
}

MemoryBlock BinaryFile::ReadData(File const& file)
{
    MemoryBlock block;
    // The answer is dropped, so a caller of this overload cannot tell a short read from a whole
    // one.
    ReadData(block, file);
    return block;
}

bool BinaryFile::WriteData(char const* data, unsigned long size, File const& file, Overwrite const& policy)
{
    // Refuse throws here, before any folder or temporary file exists.
    file.checkOverwrite(policy);
    if (!file.CreateDirectoryFor())
        KVX_THROW("Couldn't create or write in folder " + file.getPathUpToLastSlash().Quoted('"'));

    File const temporary = file.createTemporaryNextTo();
    if (temporary.IsEmpty())
        return false;
    bool complete = false;
    try {
        FileWriter writer(temporary);
        complete = writer.Write(data, size) && writer.Close();
    } catch (...) {
        temporary.DeleteFile();
        throw;
    }
    if (!complete) {
        temporary.DeleteFile();
        return false;
    }
    try {
        // Deleting the old file is left to the rename, which replaces it in one step.
        if (file.ExistsAsFile() && policy.GetValue() == Overwrite::MoveOldToTrash)
            file.OverwriteIfNeeded(policy);
    } catch (...) {
        temporary.DeleteFile();
        throw;
    }
    if (!temporary.MoveFileTo(file)) {
        temporary.DeleteFile();
        return false;
    }
    return true;
}

bool BinaryFile::WriteData(MemoryOutputStream const& stream, File const& file, Overwrite const& policy)
{
    return WriteData(stream.GetData(), stream.GetDataSize(), file, policy);
}

} // namespace kvx
