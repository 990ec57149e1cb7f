#pragma once

#include "audiofiles/AudioFileReader.h"

#include <memory>

namespace kvx {

// The last resort of the factory: the system's audio-file service reads the
// file through this reader's own file reader and delivers 32-bit floats, one
// buffer per channel. Whatever the service decodes (M4A and AAC, CAF, ...)
// this reader plays.
class CoreAudioFileReader : public AudioFileReader {
public:
    // Throws the file reader's exceptions only: a file the service refuses
    // leaves the reader unopened, for the factory to delete.
    explicit CoreAudioFileReader(File const& file);
    // Reads through a file already open.
    explicit CoreAudioFileReader(std::unique_ptr<FileReader> file);
    ~CoreAudioFileReader() override;

    String GetDefaultFileExtensionForThisFormat() const override;
    bool IsOpened() const noexcept;

protected:
    bool readSamples(int* const* destSamples, uint64_t numSamples, uint64_t startSampleInFile) override;

private:
    class Pimpl;
    // The extension of the file name in capitals, and " File".
    static String getFormat(File const& file);

    std::unique_ptr<Pimpl> pimpl;
};

} // namespace kvx
