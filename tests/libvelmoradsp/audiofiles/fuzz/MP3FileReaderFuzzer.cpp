// Feeds arbitrary bytes to the MP3 reader and JUCE's frame decoder behind it.
#include "DecodingReaderFuzzing.h"
#include "audiofiles/MP3FileReader.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    return reader_fuzzing::fuzzDecodingReader<kvx::MP3FileReader>(data, size, ".mp3");
}
