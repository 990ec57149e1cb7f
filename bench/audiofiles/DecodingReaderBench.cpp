// The decoding readers on a minute of stereo sound (KVX_BENCH_SECONDS says
// otherwise), written at start-up by ffmpeg and lame: the MP3 reader read
// straight through in blocks of 4096 frames beside libmpg123's float decode,
// the MP3 reader at scattered starts (each a repositioning), and the system
// reader on the same sound as AAC in M4A. Prints real-time factors and ratios.
#include "audiofiles/CoreAudioFileReader.h"
#include "audiofiles/MP3FileReader.h"
#include "common/ConsoleLog.h"
#include "files/File.h"
#include "memory/AudioBuffer.h"

#include <benchmark/benchmark.h>
#include <mpg123.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr uint64_t blockFrames = 4096;
constexpr int sampleRate = 44100;

double seconds()
{
    char const* text = std::getenv("KVX_BENCH_SECONDS");
    // Text that is not a number reads as 0 and is raised to the 1-second minimum.
    return text != nullptr ? std::max(1.0, std::atof(text)) : 60.0;
}

std::filesystem::path const& folder()
{
    // Made once per process; the process id in the name keeps simultaneous runs from sharing
    // files.
    static std::filesystem::path const path = [] {
        auto p = std::filesystem::temp_directory_path() / ("kvx_decoding_bench_" + std::to_string(getpid()));
        std::filesystem::create_directories(p);
        return p;
    }();
    return path;
}

void run(std::string const& command)
{
    // The tools' output is thrown away; a nonzero status ends the program, since no benchmark can
    // run without its file.
    if (std::system((command + " >/dev/null 2>&1").c_str()) != 0) {
        std::fprintf(stderr, "fixture command failed: %s\n", command.c_str());
        std::exit(1);
    }
}

// Two chirps, as a WAVE file, then encoded.
std::string const& source()
{
    // Written on first use only, so the MP3 and the M4A are both encoded from the same WAVE file.
    static std::string const path = [] {
        std::string const p = (folder() / "source.wav").string();
        run("ffmpeg -v error -nostdin -y -f lavfi -i \"aevalsrc='sin(2*PI*(150+30*t)*t)|0.5*sin(2*PI*(700-5*t)*t)':s="
            + std::to_string(sampleRate) + ":d=" + std::to_string(seconds()) + "\" -ac 2 -c:a pcm_s16le '" + p + "'");
        return p;
    }();
    return path;
}

std::string const& mp3File()
{
    static std::string const path = [] {
        std::string const p = (folder() / "bench.mp3").string();
        // A constant 192 kbit/s, the same rate the AAC encode uses.
        run("lame --silent -b 192 '" + source() + "' '" + p + "'");
        return p;
    }();
    return path;
}

std::string const& m4aFile()
{
    static std::string const path = [] {
        std::string const p = (folder() / "bench.m4a").string();
        run("ffmpeg -v error -nostdin -y -i '" + source() + "' -c:a aac -b:a 192k '" + p + "'");
        return p;
    }();
    return path;
}

template <typename Reader>
void readStraight(benchmark::State& state, std::string const& path)
{
    // Any reader that is built from a File and offers GetLengthInSamples and ReadSamples fits
    // here.
    Reader reader{kvx::File(path.c_str())};
    kvx::AudioBuffer<float> buffer(2, blockFrames);
    uint64_t const length = reader.GetLengthInSamples();
    for (auto _ : state) {
        for (uint64_t start = 0; start < length; start += blockFrames)
            reader.ReadSamples(buffer, 0, blockFrames, start);
        benchmark::DoNotOptimize(buffer.GetReadPointer(1)[0]);
    }
    // kIsRate divides by the elapsed time, so the counter is a real-time factor: 60 s of audio
    // decoded in 0.2 s gives 300.
    state.counters["audio_seconds"] = benchmark::Counter(double(length) / sampleRate * double(state.iterations()),
                                                         benchmark::Counter::kIsRate);
}

void MP3Straight(benchmark::State& state)
{
    readStraight<kvx::MP3FileReader>(state, mp3File());
}

void SystemM4AStraight(benchmark::State& state)
{
    readStraight<kvx::CoreAudioFileReader>(state, m4aFile());
}

// One block at each of 100 starts spread over the file, out of order.
void MP3Scattered(benchmark::State& state)
{
    kvx::MP3FileReader reader{kvx::File(mp3File().c_str())};
    kvx::AudioBuffer<float> buffer(2, blockFrames);
    uint64_t const length = reader.GetLengthInSamples();
    std::vector<uint64_t> starts;
    for (uint64_t i = 0; i < 100; ++i)
        starts.push_back((i * 37 % 100) * (length - blockFrames) / 100 + i * 13);
    for (auto _ : state) {
        for (uint64_t start : starts)
            reader.ReadSamples(buffer, 0, blockFrames, start);
        benchmark::DoNotOptimize(buffer.GetReadPointer(1)[0]);
    }
    // Reads per second: 100 reads each iteration, divided by the elapsed time.
    state.counters["reads"] = benchmark::Counter(double(starts.size() * state.iterations()), benchmark::Counter::kIsRate);
}

void Libmpg123Straight(benchmark::State& state)
{
    mpg123_handle* handle = mpg123_new(nullptr, nullptr);
    // Float output makes libmpg123 deliver the same sample type as the readers under test.
    mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_FORCE_FLOAT | MPG123_QUIET, 0.0);
    if (handle == nullptr || mpg123_open(handle, mp3File().c_str()) != MPG123_OK) {
        state.SkipWithError("libmpg123 cannot open the file");
        return;
    }
    std::vector<float> interleaved(blockFrames * 2);
    uint64_t frames = 0;
    for (auto _ : state) {
        // Every pass after the first starts at the end of the file, so it goes back to the first
        // frame.
        mpg123_seek(handle, 0, SEEK_SET);
        // The first read announces the format and may deliver nothing.
        for (int result = MPG123_OK; result == MPG123_OK || result == MPG123_NEW_FORMAT;) {
            size_t done = 0;
            result = mpg123_read(handle, interleaved.data(), interleaved.size() * sizeof(float), &done);
            // Bytes to stereo frames: 32,768 bytes are 32,768 / (2 × 4) = 4096 frames.
            frames += done / (2 * sizeof(float));
        }
        benchmark::DoNotOptimize(interleaved.data());
    }
    mpg123_close(handle);
    mpg123_delete(handle);
    // frames adds up over all iterations, so the rate is audio seconds per second, as
    // readStraight's counter is.
    state.counters["audio_seconds"] = benchmark::Counter(double(frames) / sampleRate, benchmark::Counter::kIsRate);
}

// Keeps the best of each case's repetitions and prints them side by side.
class SideBySide : public benchmark::ConsoleReporter {
public:
    void ReportRuns(std::vector<Run> const& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        // Each case sets only one of the two counters, and its best value is kept under the
        // function's name.
        for (Run const& run : runs)
            if (run.run_type == Run::RT_Iteration)
                for (char const* counter : {"audio_seconds", "reads"})
                    if (auto found = run.counters.find(counter); found != run.counters.end()) {
                        double& best = rates[run.run_name.function_name];
                        best = std::max(best, found->second.value);
                    }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        double const reference = rates["Libmpg123Straight"];
        std::printf("\n%.0f s of stereo at 44.1 kHz, blocks of %llu frames (best of 3):\n", seconds(),
                    static_cast<unsigned long long>(blockFrames));
        std::printf("%-36s %14s %16s\n", "", "x real time", "vs libmpg123");
        for (auto const& [name, label] : {std::pair{"MP3Straight", "MP3 reader, straight"},
                                          std::pair{"Libmpg123Straight", "libmpg123 float decode"},
                                          std::pair{"SystemM4AStraight", "system reader, AAC in M4A"}})
            std::printf("%-36s %14.0f %15.2fx\n", label, rates[name], reference > 0 ? rates[name] / reference : 0.0);
        // Reads per second do not compare with real-time factors, so this case gets a line of its
        // own and no ratio.
        std::printf("%-36s %14.0f reads/s\n", "MP3 reader, scattered 4096-frame reads", rates["MP3Scattered"]);
    }

private:
    std::map<std::string, double> rates;
};

} // namespace

BENCHMARK(MP3Straight)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(Libmpg123Straight)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(MP3Scattered)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(SystemM4AStraight)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

int main(int argc, char** argv)
{
    kvx::ConsoleLog::SetType(3);
    benchmark::Initialize(&argc, argv);
    SideBySide reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // Takes the WAVE, MP3 and M4A files and the folder with it.
    std::filesystem::remove_all(folder());
    return 0;
}
