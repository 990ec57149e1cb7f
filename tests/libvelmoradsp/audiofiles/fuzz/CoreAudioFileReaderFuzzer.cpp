// Feeds arbitrary bytes to the system reader and the audio-file service behind it.
#include "DecodingReaderFuzzing.h"
#include "audiofiles/CoreAudioFileReader.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    return reader_fuzzing::fuzzDecodingReader<kvx::CoreAudioFileReader>(data, size, ".m4a");
}
