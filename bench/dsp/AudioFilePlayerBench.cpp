// Plays a 64-channel and a 512-channel WAVE file (16-bit, 48 kHz, 5 seconds
// unless KVX_BENCH_SECONDS says otherwise, written at start-up) offline through
// the player in blocks of 512 frames, and reads the same files with a plain
// libsndfile float loop and with the player's reader alone, the best of three
// runs of each. Prints frames per second of the three, the player's ratio to
// libsndfile, and the audio step's CPU time per block beside the block's
// duration in real time.
#include "audiofiles/AudioFileReader.h"
#include "common/ConsoleLog.h"
#include "dsp/AudioFilePlayer.h"
#include "files/File.h"
#include "memory/AudioBuffer.h"

#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr unsigned int sampleRate = 48000;
constexpr unsigned int blockSize = 512;
constexpr unsigned long ringFrames = 480000;
constexpr int repetitions = 3;

uint64_t numFrames()
{
    char const* text = std::getenv("KVX_BENCH_SECONDS");
    double const seconds = text != nullptr ? std::max(0.1, std::atof(text)) : 5.0;
    return static_cast<uint64_t>(seconds * sampleRate);
}

double wallSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double threadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Noise in every channel, written by libsndfile as an extensible WAVE file.
std::string writeFile(unsigned int channels, uint64_t frames)
{
    std::string const path = (std::filesystem::temp_directory_path() /
                              ("kvx_player_bench_" + std::to_string(getpid()) + "_" + std::to_string(channels) + ".wav"))
                                 .string();
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = static_cast<int>(channels);
    info.format = SF_FORMAT_WAVEX | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr) {
        std::fprintf(stderr, "cannot write %s: %s\n", path.c_str(), sf_strerror(nullptr));
        std::exit(1);
    }
    constexpr uint64_t chunk = 4096;
    std::vector<short> samples(chunk * channels);
    uint32_t state = 1;
    for (uint64_t written = 0; written < frames; written += chunk) {
        for (short& sample : samples)
            sample = static_cast<short>((state = state * 1664525u + 1013904223u) >> 16);
        sf_writef_short(file, samples.data(), static_cast<sf_count_t>(std::min(chunk, frames - written)));
    }
    sf_close(file);
    return path;
}

struct Figures {
    double framesPerSecond = 0.0;
    double cpuPerBlockUs = 0.0;
    uint64_t silentBlocks = 0;
};

Figures playThroughThePlayer(std::string const& path, unsigned int channels)
{
    // Offline, each block that finds the ring short of frames reads them
    // from disk itself: the loop needs no reader of its own.
    kvx::AudioFilePlayer player(channels, ringFrames);
    player.Configure(sampleRate, blockSize, true);
    player.SetRenderingOffline(true);
    player.OpenAudioFile(kvx::File(path.c_str()));
    kvx::AudioBuffer<float> out(channels + 1, blockSize);
    kvx::AudioBuffer<float> in(0, blockSize);

    Figures figures;
    double audioCpu = 0.0;
    uint64_t blocks = 0;
    double const start = wallSeconds();
    player.PlayWhole();
    for (; player.IsPlaying(); ++blocks) {
        double const before = threadCpuSeconds();
        player.Perform(out, in);
        audioCpu += threadCpuSeconds() - before;
        // A block of silence in the first channel before the end: the ring ran dry.
        float const* first = out.GetReadPointer(0);
        bool silent = player.IsPlaying();
        for (unsigned int i = 0; i < blockSize && silent; ++i)
            silent = first[i] == 0.0f;
        figures.silentBlocks += silent ? 1 : 0;
    }
    double const elapsed = wallSeconds() - start;
    figures.framesPerSecond = static_cast<double>(numFrames()) / elapsed;
    figures.cpuPerBlockUs = blocks > 0 ? audioCpu / static_cast<double>(blocks) * 1e6 : 0.0;
    return figures;
}

// The player's own reader alone, in the reads the disk step makes, into a
// buffer the size of the ring: what the player adds to its reader shows.
double readWithOurReader(std::string const& path, kvx::AudioBuffer<float>& ring)
{
    std::unique_ptr<kvx::AudioFileReader> reader = kvx::AudioFileReader::CreateReaderFor(kvx::File(path.c_str()));
    if (reader == nullptr)
        return 0.0;
    uint64_t const length = reader->GetLengthInSamples();
    uint64_t const step = kvx::AudioFilePlayer::maxFramesPerRead;
    double const start = wallSeconds();
    for (uint64_t frame = 0; frame < length; frame += step)
        reader->ReadSamples(ring, static_cast<size_t>(frame % (ringFrames - step)), std::min(step, length - frame), frame);
    return static_cast<double>(length) / (wallSeconds() - start);
}

double readWithLibsndfile(std::string const& path, unsigned int channels)
{
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr)
        return 0.0;
    constexpr sf_count_t chunk = 4096;
    std::vector<float> interleaved(static_cast<size_t>(chunk) * channels);
    double const start = wallSeconds();
    volatile float sink = 0.0f;
    while (sf_readf_float(file, interleaved.data(), chunk) > 0)
        sink = interleaved[0];
    double const elapsed = wallSeconds() - start;
    sf_close(file);
    (void)sink;
    return static_cast<double>(numFrames()) / elapsed;
}

} // namespace

int main()
{
    kvx::ConsoleLog::SetType(3);
    double const blockUs = blockSize * 1e6 / sampleRate;
    std::printf("%.1f s at 48 kHz, 16-bit, blocks of %u frames (%.0f us each), ring of %lu frames\n",
                static_cast<double>(numFrames()) / sampleRate, blockSize, blockUs, ringFrames);
    std::printf("%-9s %15s %15s %15s %9s %21s %14s\n", "channels", "player fr/s", "its reader fr/s",
                "libsndfile fr/s", "ratio", "audio CPU/block (us)", "silent blocks");
    for (unsigned int channels : {64u, 512u}) {
        std::string const path = writeFile(channels, numFrames());
        // The best of a few runs taken in turns, libsndfile first: all then
        // read the file from the page cache, and a burst of load on a shared
        // machine falls on each of them alike.
        double reference = 0.0;
        double ours = 0.0;
        Figures player;
        // Made once: zeroing a ring of hundreds of megabytes takes seconds.
        kvx::AudioBuffer<float> ring(channels, ringFrames);
        for (int run = 0; run < repetitions; ++run) {
            reference = std::max(reference, readWithLibsndfile(path, channels));
            ours = std::max(ours, readWithOurReader(path, ring));
            Figures const figures = playThroughThePlayer(path, channels);
            if (figures.framesPerSecond > player.framesPerSecond)
                player = figures;
        }
        std::printf("%-9u %15.0f %15.0f %15.0f %8.2fx %21.1f %14llu\n", channels, player.framesPerSecond, ours,
                    reference, reference > 0.0 ? player.framesPerSecond / reference : 0.0, player.cpuPerBlockUs,
                    static_cast<unsigned long long>(player.silentBlocks));
        std::filesystem::remove(path);
    }
    return 0;
}
