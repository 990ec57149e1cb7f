#pragma once

#include "files/File.h"

#include <cstdint>
#include <memory>

namespace kvx {

class FileReader;

// Reads a text file line by line (the text and coll bundle files), through
// the one opening of files for reading that the file reader makes.
class TextFileReader {
public:
    TextFileReader();
    ~TextFileReader();

    TextFileReader(TextFileReader const&) = delete;
    TextFileReader& operator=(TextFileReader const&) = delete;

    // True when the file opened. A missing file throws
    // kvx::exceptions::NoSuchFile, a path that is no regular file (a named
    // pipe, a device) kvx::exceptions::NotAFile, refused without waiting; a
    // file that exists but cannot be opened gives false.
    bool Open(File const& file);
    // The next line without its line feed; with stopAtCarriageReturn a carriage
    // return ends a line too. Empty once the end has been reached.
    String GetNextLine(bool stopAtCarriageReturn);
    // True once nothing more can be read.
    bool IsExhausted() const;
    // Never throws.
    void Close();

private:
    // The next byte, or -1 at the end (which makes the reader exhausted).
    int next();

    std::unique_ptr<FileReader> input;
    bool exhausted = true;
    static constexpr int64_t bufferSize = 4096;
    char buffer[bufferSize] = {};
    int64_t buffered = 0;
    int64_t position = 0;
};

} // namespace kvx
