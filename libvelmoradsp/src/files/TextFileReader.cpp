/*
 * Hands out lines byte by byte from a 4096-byte buffer that a FileReader refills; Open makes that
 * reader after closing any earlier one. Close and the end of input both set the exhausted flag,
 * and GetNextLine checks it before reading.
 */
#include "files/TextFileReader.h"

#include "common/Exceptions.h"
#include "files/FileReader.h"

namespace kvx {

TextFileReader::TextFileReader() = default;

TextFileReader::~TextFileReader()
{
    Close();
}

bool TextFileReader::Open(File const& file)
{
    Close();
    if (!file.ExistsAsFile())
        throw exceptions::NoSuchFile(file, KVX_SOURCE_LOCATION);
    // NotAFile is caught before the general Exception handler, so it is rethrown rather than
    // turned into false; any other failure leaves input empty and the reader exhausted.
    try {
        input = std::make_unique<FileReader>(file);
    } catch (exceptions::NotAFile const&) {
        // What the path is tells more than a file that did not open.
        throw;
    } catch (Exception const&) {
        return false;
    }
    exhausted = false;
    return true;
}

int TextFileReader::next()
{
    // Once every buffered byte has been handed out, one read of up to 4096 bytes refills the
    // buffer; a result of 0 or less, or no input at all, ends the text.
    if (position == buffered) {
        buffered = input != nullptr ? input->Read(buffer, bufferSize) : 0;
        position = 0;
        if (buffered <= 0) {
            buffered = 0;
            exhausted = true;
            return -1;
        }
    }
    // Going through unsigned char makes bytes above 127 come out as 128 to 255, never as -1, the
    // end marker.
    return static_cast<unsigned char>(buffer[position++]);
}

String TextFileReader::GetNextLine(bool stopAtCarriageReturn)
{
    String line;
    if (exhausted)
        return line;
    for (;;) {
        int const c = next();
        // The line feed is not kept; at the end of the text, the bytes gathered so far form the
        // last line.
        if (c < 0 || c == '\n' || (stopAtCarriageReturn && c == '\r'))
            break;
        line.Append(static_cast<char>(c));
    }
    return line;
}

bool TextFileReader::IsExhausted() const
{
    return exhausted;
}

void TextFileReader::Close()
{
    input.reset();
    exhausted = true;
    buffered = 0;
    position = 0;
}

} // namespace kvx
