#include "maxhost/SoundFiles.h"

#include "RegularFile.h"
#include "SndfileLibrary.h"
#include "maxhost/HostError.h"

#include <fcntl.h>

namespace maxhost {

namespace {

// Buffers are filled from files; a file claiming more than this is refused
// rather than allowed to drive the allocation.
constexpr sf_count_t maxSamples = sf_count_t(1) << 31;

} // namespace

SoundData readSoundFile(const std::filesystem::path& file)
{
    const SndfileLibrary& sndfile = SndfileLibrary::get();
    // Opened without waiting: a named pipe with no writer would hold the run.
    RegularFile opened(file, O_RDONLY, nullptr);
    if (!opened.isOpen())
        throw HostError("cannot read sound file " + file.string() + ": " + opened.failure());
    SF_INFO info {};
    SNDFILE* sf = sndfile.openDescriptor(opened.descriptor(), SFM_READ, &info, SF_FALSE);
    if (sf == nullptr)
        throw HostError("cannot read sound file " + file.string() + ": " + sndfile.strerror(nullptr));
    SoundData data;
    data.channels = info.channels;
    data.sampleRate = info.samplerate;
    if (info.channels <= 0 || info.frames < 0 || info.frames > maxSamples / info.channels) {
        sndfile.close(sf);
        throw HostError("sound file " + file.string() + " is too large or has no channels");
    }
    data.samples.resize(static_cast<size_t>(info.frames * info.channels));
    sf_count_t read = sndfile.readfFloat(sf, data.samples.data(), info.frames);
    sndfile.close(sf);
    data.frames = static_cast<long>(read);
    data.samples.resize(static_cast<size_t>(read * info.channels));
    return data;
}

} // namespace maxhost
