// Reads a long multichannel WAVE file (64 channels, 24-bit, 48 kHz, 3 minutes
// unless KVX_BENCH_MINUTES says otherwise, written at start-up) from start to
// end in blocks of 4096 frames, as the player's buffering thread does: through
// our reader on its memory-mapped and its plain path, and through libsndfile's
// float read. Prints the throughputs side by side.
#include "audiofiles/AudioFileReader.h"
#include "audiofiles/WavFileReader.h"
#include "common/ConsoleLog.h"
#include "files/File.h"
#include "memory/AudioBuffer.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr unsigned numChannels = 64;
constexpr unsigned bytesPerSample = 3;
constexpr unsigned sampleRate = 48000;
constexpr uint64_t blockFrames = 4096;

// Each reader runs this often, the runs of the three interleaved in random
// order, so that a change in the machine's load falls on all of them alike.
constexpr int repetitions = 7;

uint64_t numFrames()
{
    char const* minutes = std::getenv("KVX_BENCH_MINUTES");
    // std::atof gives 0 for text that is not a number, so the floor of 0.01 minutes still leaves
    // 28,800 frames to read.
    double const m = minutes != nullptr ? std::max(0.01, std::atof(minutes)) : 3.0;
    return static_cast<uint64_t>(m * 60.0 * sampleRate);
}

uint64_t fileBytes()
{
    // The default 3 minutes give 8,640,000 frames × 64 × 3 = 1,658,880,000 bytes of samples.
    return numFrames() * numChannels * bytesPerSample;
}

// Appends the lowest `bytes` bytes of value, least significant first, as the WAVE header wants;
// put(s, 40, 4) appends 40, 0, 0, 0.
void put(std::string& out, uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>(value >> (8 * i)));
}

// An extensible PCM header (more than two channels) and noise as samples.
// RF64 takes over where the data no longer fits 32-bit sizes.
std::string const& benchFile()
{
    // Built once, on the first call, and shared by every benchmark and by main's cleanup; the
    // process id in the name keeps simultaneous runs apart.
    static std::string const path = [] {
        std::string const p = (std::filesystem::temp_directory_path() / ("kvx_reader_bench_" + std::to_string(getpid()) + ".wav")).string();
        uint64_t const dataBytes = fileBytes();
        // Only past about 7.77 minutes do the sample bytes exceed the 32-bit sizes;
        // KVX_BENCH_MINUTES=8 gives 4,423,680,000 bytes and an RF64 file.
        bool const rf64 = dataBytes + 100 > 0xFFFFFFFFull;
        std::string header;
        header += rf64 ? "RF64" : "RIFF";
        // RIFF size counts everything after this field: "WAVE" (4), the fmt header (8) and body
        // (40), the data header (8), then the samples.
        put(header, rf64 ? 0xFFFFFFFFu : dataBytes + 4 + 8 + 40 + 8, 4);
        header += "WAVE";
        if (rf64) {
            header += "ds64";
            // The ds64 body: RIFF size, data size and frame count of 8 bytes each, and a table
            // count of 4, 28 in all.
            put(header, 28, 4);
            // As the RIFF size above, plus the 36 bytes of the ds64 chunk itself.
            put(header, dataBytes + 4 + 36 + 8 + 40 + 8, 8);
            put(header, dataBytes, 8);
            put(header, numFrames(), 8);
            put(header, 0, 4);
        }
        header += "fmt ";
        // A 40-byte fmt body: the 16 bytes of the plain PCM fields, a 2-byte extension size of 22,
        // then 22 bytes of valid bits, channel mask and the 16-byte sub-format.
        put(header, 40, 4);
        put(header, 0xFFFE, 2);
        put(header, numChannels, 2);
        put(header, sampleRate, 4);
        put(header, sampleRate * numChannels * bytesPerSample, 4);
        put(header, numChannels * bytesPerSample, 2);
        put(header, 24, 2);
        put(header, 22, 2);
        put(header, 24, 2);
        put(header, 0, 4);
        header += std::string("\x01\x00\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 16);
        header += "data";
        put(header, rf64 ? 0xFFFFFFFFu : dataBytes, 4);

        std::ofstream out(p, std::ios::binary | std::ios::trunc);
        out.write(header.data(), static_cast<std::streamsize>(header.size()));
        // 4 MiB of noise per write; the generator state runs on from chunk to chunk, so no chunk
        // repeats the one before it.
        std::vector<uint32_t> noise(1 << 20);
        uint32_t state = 1;
        for (uint64_t written = 0; written < dataBytes;) {
            for (uint32_t& word : noise)
                word = state = state * 1664525u + 1013904223u;
            // The last chunk is cut to the bytes that remain, so the data size in the header stays
            // exact.
            auto const n = static_cast<std::streamsize>(std::min<uint64_t>(dataBytes - written, noise.size() * 4));
            out.write(reinterpret_cast<char const*>(noise.data()), n);
            written += static_cast<uint64_t>(n);
        }
        out.close();
        // Written back before anything is timed, so that no reader pays for the writing.
        if (int const fd = ::open(p.c_str(), O_RDONLY); fd >= 0) {
            ::fsync(fd);
            ::close(fd);
        }
        std::printf("%s: %.2f GB, %u channels, 24-bit, %llu frames\n", p.c_str(), static_cast<double>(dataBytes) / 1e9,
                    numChannels, static_cast<unsigned long long>(numFrames()));
        return p;
    }();
    return path;
}

void readWithOurs(benchmark::State& state, kvx::InterleavedSampleData::Mapping mapping)
{
    // Made before the timed loop, so opening the file and setting up the mapping are not part of
    // the figure.
    kvx::WavFileReader reader{kvx::File(benchFile().c_str()), mapping};
    kvx::AudioBuffer<float> buffer(numChannels, blockFrames);
    uint64_t const length = reader.GetLengthInSamples();
    for (auto _ : state) {
        // 8,640,000 frames take 2110 calls; the last starts 1536 frames before the end.
        for (uint64_t start = 0; start < length; start += blockFrames)
            reader.ReadSamples(buffer, 0, blockFrames, start);
        // Using a sample of the last channel keeps the compiler from dropping the reads.
        benchmark::DoNotOptimize(buffer.GetReadPointer(numChannels - 1)[0]);
    }
    // Counts the file's 24-bit bytes, not the floats delivered, so all three readers are measured
    // against the same amount of data.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fileBytes()));
}

void OursMapped(benchmark::State& state)
{
    readWithOurs(state, kvx::InterleavedSampleData::Mapping::whenPossible);
}

void OursPlain(benchmark::State& state)
{
    readWithOurs(state, kvx::InterleavedSampleData::Mapping::never);
}

void Libsndfile(benchmark::State& state)
{
    SF_INFO info{};
    SNDFILE* file = sf_open(benchFile().c_str(), SFM_READ, &info);
    if (file == nullptr) {
        state.SkipWithError("libsndfile cannot open the file");
        return;
    }
    std::vector<float> interleaved(blockFrames * numChannels);
    for (auto _ : state) {
        // Each pass leaves the file at its end, so it goes back to the first frame before reading
        // again.
        sf_seek(file, 0, SEEK_SET);
        while (sf_readf_float(file, interleaved.data(), blockFrames) > 0)
            benchmark::DoNotOptimize(interleaved.data());
    }
    sf_close(file);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fileBytes()));
}

// Keeps the best of each reader's repetitions and prints them side by side.
class SideBySide : public benchmark::ConsoleReporter {
public:
    // Only single runs count, not aggregates; the map's operator[] starts a new name at zero, so
    // the first max takes the run's rate.
    void ReportRuns(std::vector<Run> const& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (Run const& run : runs)
            if (run.run_type == Run::RT_Iteration) {
                double& best = rates[run.run_name.function_name];
                best = std::max(best, run.counters.at("bytes_per_second").value);
            }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        // Is zero when libsndfile was skipped, and the ratio column then shows 0.
        double const reference = rates["Libsndfile"];
        std::printf("\n%u channels, 24-bit, %.1f minutes at 48 kHz, blocks of %llu frames (best of %d):\n", numChannels,
                    static_cast<double>(numFrames()) / sampleRate / 60.0, static_cast<unsigned long long>(blockFrames), repetitions);
        std::printf("%-28s %12s %18s\n", "", "MB/s", "vs libsndfile");
        for (auto const& [name, label] : {std::pair{"OursMapped", "our reader (memory map)"},
                                          std::pair{"OursPlain", "our reader (plain reads)"},
                                          std::pair{"Libsndfile", "libsndfile float read"}})
            std::printf("%-28s %12.0f %17.2fx\n", label, rates[name] / 1e6, reference > 0 ? rates[name] / reference : 0.0);
    }

private:
    std::map<std::string, double> rates;
};

} // namespace

// One iteration reads the whole file once, and each repetition is one such reading.
BENCHMARK(OursMapped)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(repetitions);
BENCHMARK(OursPlain)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(repetitions);
BENCHMARK(Libsndfile)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(repetitions);

int main(int argc, char** argv)
{
    kvx::ConsoleLog::SetType(3);
    std::vector<char*> args(argv, argv + argc);
    // Put just after the program name, so a flag the user passes on the command line is parsed
    // after it.
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave);
    int count = static_cast<int>(args.size());
    // Initialize may take the flags it knows out of args and lower count.
    benchmark::Initialize(&count, args.data());
    SideBySide reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // The file lives in the temporary folder and is deleted only here, after all runs.
    std::filesystem::remove(benchFile());
    return 0;
}
