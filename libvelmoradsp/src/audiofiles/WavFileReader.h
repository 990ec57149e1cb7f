#pragma once

#include "audiofiles/AudioFileReader.h"
#include "audiofiles/ChnaChunk.h"
#include "audiofiles/InterleavedSampleData.h"
#include "audiofiles/SoundDataSearch.h"
#include "common/StringPairArray.h"

namespace kvx {

// The reader of RIFF/WAVE files, of their 64-bit form RF64 (sizes in a ds64
// chunk) and of Sony Wave64 files (GUID chunk identifiers, 64-bit sizes). The
// chunks are walked once at opening; the broadcast-wave, channel-assignment,
// XML and cue chunks are kept, and cue points become markers.
class WavFileReader : public AudioFileReader {
public:
    // Throws the file reader's exceptions, "BW64 chunk is not handled", the two
    // Wave64 header errors, or "file ... is not a valid WAV file".
    explicit WavFileReader(File const& file,
                           InterleavedSampleData::Mapping mapping = InterleavedSampleData::Mapping::whenPossible);
    // The same on a file already open, read from its start.
    WavFileReader(std::unique_ptr<FileReader> file, InterleavedSampleData::Mapping mapping);
    ~WavFileReader() override;

    static bool CanHandleThisFile(File const& file);
    static StringArray const& GetListOfPossibleExtensions();
    String GetDefaultFileExtensionForThisFormat() const override;

    String const& GetAxmlText() const noexcept { return axmlText; }
    StringPairArray const& GetBroadcastWavePairs() const noexcept { return broadcastWavePairs; }
    ChnaChunk const& GetChannelAssignment() const noexcept { return channelAssignment; }
    StringPairArray const& GetCuePairs() const noexcept { return cuePairs; }
    bool IsAmbisonic() const noexcept { return isAmbisonic; }
    bool IsMemoryMapped() const noexcept { return samples.isMapped(); }

protected:
    bool readSamples(int* const* destSamples, uint64_t numSamples, uint64_t startSampleInFile) override;

private:
    void readHeader();
    void walkRiffChunks(int64_t end);
    void readWave64Header();
    void walkWave64Chunks(int64_t end);
    void readFmtChunk(int64_t size);
    void readDataChunk(int64_t body, int64_t size);
    // A data chunk of size 0 that no chunk follows: the frames after it.
    void readUnsizedData(int64_t body, int64_t end);
    void readCueChunk(int64_t size);
    void readBextChunk(int64_t size);
    void readChnaChunk(int64_t size);
    void readAxmlChunk(int64_t size);
    void unreadFormatIs(String reason);
    // The one line that says why a file whose header was read plays nothing,
    // or plays what its header does not count.
    void warnWhenSilent();

    int64_t frameSize = 0;
    int64_t dataStart = 0;
    int64_t dataLength = 0;
    SoundDataSearch dataChunk;
    bool fmtFound = false;
    bool dataBeforeFmt = false;
    // An RF64 file whose ds64 chunk says its data chunk is empty, where the
    // data chunk's own size says otherwise.
    bool sizeLeftInDs64 = false;
    // The frames that play after a data chunk of size 0.
    uint64_t unsizedFrames = 0;
    // Why the last fmt chunk's samples are not read; empty when they are.
    String unreadFormat;
    InterleavedSampleData samples;
    String axmlText;
    StringPairArray broadcastWavePairs;
    ChnaChunk channelAssignment;
    bool isAmbisonic = false;
    StringPairArray cuePairs;
};

} // namespace kvx
