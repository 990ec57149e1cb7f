// Feeds arbitrary bytes to the WAVE reader as a file (RIFF, RF64 and Wave64).
#include "ReaderFuzzing.h"
#include "audiofiles/WavFileReader.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    return reader_fuzzing::fuzzOneFile<kvx::WavFileReader>(data, size, ".wav");
}
