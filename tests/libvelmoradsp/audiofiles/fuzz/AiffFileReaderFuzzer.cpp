// Feeds arbitrary bytes to the AIFF and AIFC reader as a file.
#include "ReaderFuzzing.h"
#include "audiofiles/AiffFileReader.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    return reader_fuzzing::fuzzOneFile<kvx::AiffFileReader>(data, size, ".aif");
}
