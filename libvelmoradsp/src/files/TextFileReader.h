#pragma once

#include "files/File.h"

#include <fstream>

namespace kvx {

// Reads a text file line by line (the text and coll bundle files).
class TextFileReader {
public:
    TextFileReader() = default;
    ~TextFileReader();

    TextFileReader(TextFileReader const&) = delete;
    TextFileReader& operator=(TextFileReader const&) = delete;

    // True when the file opened. A missing file throws
    // kvx::exceptions::NoSuchFile; one that exists but cannot be opened gives false.
    bool Open(File const& file);
    // The next line without its line feed; with stopAtCarriageReturn a carriage
    // return ends a line too. Empty once the end has been reached.
    String GetNextLine(bool stopAtCarriageReturn);
    // True once nothing more can be read.
    bool IsExhausted() const;
    // Never throws; a failed close leaves the stream failed.
    void Close();

private:
    File file;
    std::ifstream stream;
};

} // namespace kvx
