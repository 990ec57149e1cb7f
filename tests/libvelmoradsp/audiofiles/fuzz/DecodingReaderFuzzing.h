#pragma once

// What the fuzz targets of the decoding readers (MP3, system service) do with
// one input: the bytes become a file, the reader opens it, and everything a
// player would ask of it is asked. Any file must be refused with the library's
// exception or read cleanly: no crash, no hang. Reads past the end may fail.

#include "ReaderFuzzing.h"
#include "common/ConsoleLog.h"
#include "memory/AudioBuffer.h"

namespace reader_fuzzing {

template <typename Reader>
int fuzzDecodingReader(uint8_t const* data, size_t size, char const* extension)
{
    kvx::ConsoleLog::SetType(3);
    ScratchFile const scratch(data, size, extension);
    try {
        Reader reader{scratch.file()};
        kvx::AudioFilesMetadata const& metadata = reader.GetMetadata();
        // The factory deletes a reader whose metadata is not usable (the
        // service refused the file): nothing else ever asks it anything.
        if (!metadata.IsValid())
            return 0;
        kvx::OscBundle bundle = metadata.ToBundle();
        (void)metadata.ToString();
        uint64_t const length = reader.GetLengthInSamples();
        kvx::AudioBuffer<float> buffer(reader.GetNumChannels(), 1200);
        for (uint64_t start : {uint64_t(0), length / 2, uint64_t(1), length > 3 ? length - 3 : 0, length + 100000,
                               ~uint64_t(0) - 5, uint64_t(1200)})
            reader.ReadSamples(buffer, 0, 1200, start);
    } catch (kvx::Exception const&) {
    }
    return 0;
}

} // namespace reader_fuzzing
