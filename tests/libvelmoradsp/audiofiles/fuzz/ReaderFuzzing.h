#pragma once

// What every reader's fuzz target does with one input: the bytes become a
// file, the reader opens it on both read paths, and everything a player
// would ask of it is asked. Any file must be refused with the library's
// exception or read cleanly: no crash, no hang, no allocation that a header
// field drives beyond the file's size (libFuzzer's malloc limit catches those).

#include "audiofiles/AudioFilesMetadata.h"
#include "audiofiles/InterleavedSampleData.h"
#include "common/ConsoleLog.h"
#include "common/Exception.h"
#include "files/File.h"
#include "memory/AudioBuffer.h"
#include "osc/OscBundle.h"

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace reader_fuzzing {

// The file an input becomes, in memory where the system has a folder for it;
// it goes when the input is done, so that a run leaves nothing behind.
class ScratchFile {
public:
    ScratchFile(uint8_t const* data, size_t size, char const* extension)
    {
        std::filesystem::path const folder = std::filesystem::is_directory("/dev/shm") ? std::filesystem::path("/dev/shm")
                                                                                        : std::filesystem::temp_directory_path();
        path = (folder / ("kvx-reader-fuzz-" + std::to_string(::getpid()) + extension)).string();
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<char const*>(data), static_cast<std::streamsize>(size));
    }
    ~ScratchFile() { std::remove(path.c_str()); }
    ScratchFile(ScratchFile const&) = delete;
    ScratchFile& operator=(ScratchFile const&) = delete;

    kvx::File file() const { return kvx::File(path.c_str()); }

private:
    std::string path;
};

template <typename Reader>
void exercise(Reader& reader)
{
    kvx::AudioFilesMetadata const& metadata = reader.GetMetadata();
    kvx::OscBundle bundle = metadata.ToBundle();
    metadata.AddMarkers(bundle);
    metadata.AddBWFMetadata(bundle);
    (void)metadata.ToString();

    // Files of thousands of channels are read too, but a buffer that is too
    // narrow for them keeps each run short: such a read must be refused.
    constexpr uint64_t block = 16;
    constexpr unsigned maxChannels = 512;
    uint64_t const length = reader.GetLengthInSamples();
    unsigned const numChannels = reader.GetNumChannels();
    kvx::AudioBuffer<float> buffer(std::min(numChannels, maxChannels), block);
    for (uint64_t start : {uint64_t(0), length / 2, length > 3 ? length - 3 : 0, length, ~uint64_t(0) - 5})
        if (reader.ReadSamples(buffer, 0, block, start) != (numChannels <= maxChannels))
            std::abort();
}

template <typename Reader>
int fuzzOneFile(uint8_t const* data, size_t size, char const* extension)
{
    // Every refused file would otherwise write a log line.
    kvx::ConsoleLog::SetType(3);
    ScratchFile const scratch(data, size, extension);
    for (auto mapping : {kvx::InterleavedSampleData::Mapping::whenPossible, kvx::InterleavedSampleData::Mapping::never}) {
        try {
            Reader reader{scratch.file(), mapping};
            exercise(reader);
        } catch (kvx::Exception const&) {
        }
    }
    return 0;
}

} // namespace reader_fuzzing
