#include "files/TextFileReader.h"

#include "common/Exceptions.h"

namespace kvx {

TextFileReader::~TextFileReader()
{
    Close();
}

bool TextFileReader::Open(File const& newFile)
{
    try {
        Close();
        stream.clear();
        file = newFile;
        stream.open(file.GetFullPathName().ToStdString(), std::ios::in);
        if (stream.is_open() && stream.good())
            return true;
        if (!file.ExistsAsFile())
            throw exceptions::NoSuchFile(file, KVX_SOURCE_LOCATION);
        return false;
    }
    KVX_CATCH_AND_RETHROW
}

String TextFileReader::GetNextLine(bool stopAtCarriageReturn)
{
    String line;
    if (!stream.good())
        return line;
    for (;;) {
        int const c = stream.get();
        if (c == std::char_traits<char>::eof() || c == '\n' || (stopAtCarriageReturn && c == '\r'))
            break;
        line.Append(static_cast<char>(c));
        if (!stream.good())
            break;
    }
    return line;
}

bool TextFileReader::IsExhausted() const
{
    return !stream.good();
}

void TextFileReader::Close()
{
    try {
        if (stream.is_open())
            stream.close();
    } catch (...) {
        stream.setstate(std::ios::failbit);
    }
}

} // namespace kvx
