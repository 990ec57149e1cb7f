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

struct WavWriter::File {
    SNDFILE* sf = nullptr;
    int channels = 0;
    std::string name;
};

WavWriter::WavWriter(const std::filesystem::path& path, int channels, double sampleRate) : file(std::make_unique<File>())
{
    const SndfileLibrary& sndfile = SndfileLibrary::get();
    SF_INFO info {};
    info.channels = channels;
    info.samplerate = static_cast<int>(sampleRate);
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    file->sf = sndfile.open(path.c_str(), SFM_WRITE, &info);
    if (file->sf == nullptr)
        throw HostError("cannot write " + path.string() + ": " + sndfile.strerror(nullptr));
    // The peak chunk carries the time of writing; without it equal runs give equal files.
    sndfile.command(file->sf, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
    file->channels = channels;
    file->name = path.string();
}

WavWriter::~WavWriter()
{
    if (file && file->sf != nullptr)
        SndfileLibrary::get().close(file->sf);
}

void WavWriter::write(const float* interleaved, long frames)
{
    if (file->sf == nullptr || frames <= 0)
        return;
    const SndfileLibrary& sndfile = SndfileLibrary::get();
    if (sndfile.writefFloat(file->sf, interleaved, frames) != frames)
        throw HostError("cannot write " + file->name + ": " + sndfile.strerror(file->sf));
    sndfile.command(file->sf, SFC_UPDATE_HEADER_NOW, nullptr, 0);
}

void WavWriter::close()
{
    if (file->sf == nullptr)
        return;
    int rc = SndfileLibrary::get().close(file->sf);
    file->sf = nullptr;
    if (rc != 0)
        throw HostError("cannot complete " + file->name);
}

} // namespace maxhost
