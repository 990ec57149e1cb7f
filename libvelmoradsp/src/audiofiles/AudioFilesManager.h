#pragma once

#include "audiofiles/AudioFilesMetadata.h"
#include "common/String.h"
#include "common/StringArray.h"

#include <cstdint>

namespace kvx {

class File;
class FileReader;

// What every sound-file reader knows once its file is open: the metadata,
// and the type detection that decides which reader opens a file.
class AudioFilesManager {
public:
    AudioFilesManager() = default;
    AudioFilesManager(AudioFilesManager const&) = delete;
    AudioFilesManager& operator=(AudioFilesManager const&) = delete;

    virtual String GetDefaultFileExtensionForThisFormat() const = 0;
    virtual ~AudioFilesManager() = default;

    double GetSamplerate() const noexcept { return metadata.sampleRate; }
    uint32_t GetNumChannels() const noexcept { return metadata.numChannels; }
    uint64_t GetLengthInSamples() const noexcept { return metadata.length; }
    double GetLengthInMilliseconds() const noexcept;
    AudioFilesMetadata const& GetMetadata() const noexcept { return metadata; }

    // The detected types.
    static String const aiffFileType;
    static String const wavFileType;
    static String const mp3FileType;
    static String const unknownFileType;

    // From the first four bytes ("RIFF", "RF64", "BW64", "FORM"), else from the
    // extension. Throws when the file is missing or cannot be opened.
    static String TryToDetermineFileType(File const& file);
    // The same from a file already open; its position goes back to the start.
    static String TryToDetermineFileType(FileReader& input);

    static StringArray const& aiffExtensions();
    static StringArray const& wavExtensions();
    static StringArray const& mp3Extensions();

    // Letter case is ignored.
    static bool HasAiffExtension(File const& file);
    static bool HasWavExtension(File const& file);
    static bool HasMP3Extension(File const& file);

protected:
    // The readers' acceptance test: the detected type, false when detection fails.
    static bool isDetectedAs(File const& file, String const& type) noexcept;

    AudioFilesMetadata metadata;
};

} // namespace kvx
