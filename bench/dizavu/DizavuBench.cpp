// CPU time of the player object's perform routine per audio block, for 2, 64
// and 256 channels: the player's audio step on a host vector of 64 frames,
// measured on the calling thread once the buffering thread has brought the
// whole file into the ring, so that disk reads are not part of the figure.

#include "dsp/AudioFilePlayer.h"
#include "files/File.h"

#include <sndfile.h>

#include <time.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

double threadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    // Counts only this thread's CPU time, so the work of the buffering thread is left out.
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

bool writeFile(fs::path const& file, int channels, long frames)
{
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* sound = sf_open(file.c_str(), SFM_WRITE, &info);
    if (sound == nullptr)
        return false;
    std::vector<short> block(static_cast<size_t>(4096) * static_cast<size_t>(channels));
    for (long done = 0; done < frames; done += 4096) {
        long const n = std::min(4096L, frames - done);
        for (long i = 0; i < n; ++i)
            for (int c = 0; c < channels; ++c)
                block[static_cast<size_t>(i * channels + c)] = static_cast<short>(((done + i) * (c + 3)) % 20000 - 10000);
        sf_writef_short(sound, block.data(), n);
    }
    sf_close(sound);
    return true;
}

// Tells when the ring holds at least a given fill level.
class FillWatcher : public kvx::AudioFilePlayer::Listener {
public:
    void EndOfAudioFile() override {}
    void Progress(double) override {}
    void MessageForDump(kvx::OscBundle const&) override {}
    // Runs on whichever thread reports the fill; it stores the level and wakes WaitFor.
    void BufferingChanged(double percent) override
    {
        std::lock_guard guard(lock);
        fill = percent;
        changed.notify_all();
    }
    void WaitFor(double percent)
    {
        std::unique_lock guard(lock);
        // The predicate covers wakeups that come early and a level that was reached before the
        // wait began.
        changed.wait(guard, [&] { return fill >= percent; });
    }

private:
    std::mutex lock;
    std::condition_variable changed;
    double fill = 0.0;
};

} // namespace

int main()
{
    fs::path const folder = fs::temp_directory_path() / ("dizavu-bench-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    unsigned int const vectorSize = 64;
    int const blocks = 4000;
    unsigned long const ringFrames = 480000;
    // 4000 × 64 = 256,000 frames, little enough to fit whole in the 480,000-frame ring.
    long const fileFrames = static_cast<long>(blocks) * vectorSize;
    std::printf("perform routine of kelt5.dizavu~: %u frames per block, %d blocks, file in the ring\n", vectorSize, blocks);
    std::printf("%10s %18s %22s\n", "channels", "CPU us per block", "CPU ns per sample");
    for (unsigned int channels : {2u, 64u, 256u}) {
        fs::path const file = folder / ("bench" + std::to_string(channels) + ".wav");
        if (!writeFile(file, static_cast<int>(channels), fileFrames)) {
            std::fprintf(stderr, "cannot write %s\n", file.c_str());
            return 1;
        }
        kvx::AudioFilePlayer player(channels, ringFrames);
        FillWatcher watcher;
        player.AddListener(&watcher);
        player.Configure(44100.0, vectorSize, true);
        player.OpenAudioFile(kvx::File(file.c_str()));
        player.PlayWhole();
        // The file fills 100 × 256,000 / 480,000 = 53.33 % of the ring; the wait is for one point
        // less, 52.33 %.
        watcher.WaitFor(100.0 * static_cast<double>(fileFrames) / static_cast<double>(ringFrames) - 1.0);

        // The host's vectors: one per output, the position output included.
        std::vector<std::vector<double>> storage(channels + 1, std::vector<double>(vectorSize));
        std::vector<double*> outputs;
        for (auto& vector : storage)
            outputs.push_back(vector.data());
        double const start = threadCpuSeconds();
        // 4000 blocks of 64 frames play exactly the file's frames, all of them already in the
        // ring.
        for (int b = 0; b < blocks; ++b)
            player.Perform(outputs.data(), channels + 1, nullptr, 0, vectorSize);
        double const perBlock = (threadCpuSeconds() - start) / blocks;
        // Per sample means per channel and frame; at 256 channels a block holds 256 × 64 = 16,384
        // samples.
        std::printf("%10u %18.2f %22.2f\n", channels, perBlock * 1e6, perBlock * 1e9 / (channels * vectorSize));
        // The watcher is destroyed before the player at the end of this loop body, so it is taken
        // off the player first.
        player.RemoveListener(&watcher);
        fs::remove(file);
    }
    fs::remove_all(folder);
    return 0;
}
