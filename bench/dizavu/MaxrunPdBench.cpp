// The player object as a user runs it, beside what a user would run instead:
// maxrun playing a long 24-bit 48 kHz file through kelt5.dizavu~ offline,
// Pure Data's readsf~ 64 in `pd -batch` on the same file (64 channels, its
// limit), and a plain libsndfile read loop. maxrun and Pd are timed as whole
// processes; every figure is seconds of audio per second of wall time, the
// best of three runs taken in turns. KVX_BENCH_SECONDS sets the length of the
// 64-channel file (20 s); the 512-channel file is a quarter as long.
#include <sndfile.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

constexpr int sampleRate = 48000;
constexpr int repetitions = 3;

namespace fs = std::filesystem;

double seconds64()
{
    char const* text = std::getenv("KVX_BENCH_SECONDS");
    return text != nullptr ? std::max(1.0, std::atof(text)) : 20.0;
}

double wallSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Noise, different on every channel, written through libsndfile a second at a time.
bool writeFile(fs::path const& path, int channels, sf_count_t frames)
{
    SF_INFO info{};
    info.channels = channels;
    info.samplerate = sampleRate;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_24;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr)
        return false;
    std::vector<int> block(static_cast<size_t>(sampleRate) * static_cast<size_t>(channels));
    uint32_t state = 1;
    for (sf_count_t written = 0; written < frames; written += sampleRate) {
        for (int& sample : block)
            sample = static_cast<int>(state = state * 1664525u + 1013904223u) & ~0xFF;
        sf_writef_int(file, block.data(), std::min<sf_count_t>(sampleRate, frames - written));
    }
    sf_close(file);
    return true;
}

// The wall time of a shell command, or a negative time when it fails.
double timeCommand(std::string const& command)
{
    double const start = wallSeconds();
    int const status = std::system(command.c_str());
    double const elapsed = wallSeconds() - start;
    return status == 0 ? elapsed : -1.0;
}

std::string quoted(std::string const& text)
{
    return "'" + text + "'";
}

std::string maxrunCommand(fs::path const& file, int channels, double seconds)
{
    auto const ms = static_cast<long>(seconds * 1000.0);
    return quoted(KVX_MAXRUN_PATH) + " -r " + std::to_string(sampleRate) + " -p " + quoted(file.parent_path())
         + " -m " + quoted("0 /open " + file.filename().string()) + " -m '0 /start' -d " + std::to_string(ms) + " "
         + quoted("kelt5.dizavu~ @channels " + std::to_string(channels)) + " > /dev/null";
}

// A patch that switches DSP on, plays the file through readsf~ and quits when it ends.
std::string pdCommand(fs::path const& file, int channels)
{
    fs::path const patch = file.parent_path() / "play.pd";
    std::ofstream out(patch);
    out << "#N canvas 0 0 450 300 12;\n"
        << "#X obj 10 10 loadbang;\n"
        << "#X obj 10 40 t b b;\n"
        << "#X msg 10 70 open " << file.string() << " \\, start;\n"
        << "#X msg 200 70 \\; pd dsp 1;\n"
        << "#X obj 10 100 readsf~ " << channels << ";\n"
        << "#X msg 10 130 \\; pd quit;\n"
        << "#X connect 0 0 1 0;\n"
        << "#X connect 1 0 2 0;\n"
        << "#X connect 1 1 3 0;\n"
        << "#X connect 2 0 4 0;\n"
        << "#X connect 4 " << channels << " 5 0;\n";
    return "pd -batch -noprefs -nosound -nomidi -open " + quoted(patch) + " > /dev/null 2>&1";
}

double libsndfileLoop(fs::path const& path)
{
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr)
        return -1.0;
    constexpr sf_count_t chunk = 4096;
    std::vector<float> interleaved(static_cast<size_t>(chunk) * static_cast<size_t>(info.channels));
    double const start = wallSeconds();
    volatile float sink = 0.0f;
    while (sf_readf_float(file, interleaved.data(), chunk) > 0)
        sink = interleaved[0];
    double const elapsed = wallSeconds() - start;
    sf_close(file);
    (void)sink;
    return elapsed;
}

struct Rates {
    double maxrun = 0.0;
    double pd = 0.0;
    double libsndfile = 0.0;
};

// Audio seconds per wall second, the best of the runs; 0 when every run failed.
void keepBest(double& rate, double audioSeconds, double wall)
{
    if (wall > 0.0)
        rate = std::max(rate, audioSeconds / wall);
}

Rates measure(fs::path const& dir, int channels, double seconds, bool withPd)
{
    fs::path const file = dir / ("bench" + std::to_string(channels) + ".wav");
    Rates rates;
    if (!writeFile(file, channels, static_cast<sf_count_t>(seconds * sampleRate)))
        return rates;
    std::string const maxrun = maxrunCommand(file, channels, seconds);
    std::string const pd = withPd ? pdCommand(file, channels) : std::string();
    for (int run = 0; run < repetitions; ++run) {
        keepBest(rates.libsndfile, seconds, libsndfileLoop(file));
        keepBest(rates.maxrun, seconds, timeCommand(maxrun));
        if (withPd)
            keepBest(rates.pd, seconds, timeCommand(pd));
    }
    fs::remove(file);
    return rates;
}

std::string rate(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, value > 0.0 ? "%.1fx" : "-", value);
    return text;
}

std::string ratio(double a, double b)
{
    char text[32];
    std::snprintf(text, sizeof text, a > 0.0 && b > 0.0 ? "%.2f" : "-", a / b);
    return text;
}

} // namespace

int main()
{
    fs::path const dir = fs::temp_directory_path() / ("kvx_maxrun_pd_bench_" + std::to_string(getpid()));
    fs::create_directories(dir);
    double const seconds = seconds64();
    bool const hasPd = std::system("command -v pd > /dev/null 2>&1") == 0;
    if (!hasPd)
        std::printf("pd is not installed: the Pd column stays empty\n");
    Rates const at64 = measure(dir, 64, seconds, hasPd);
    Rates const at512 = measure(dir, 512, seconds / 4.0, false);
    fs::remove_all(dir);

    std::printf("\nkelt5.dizavu~ through maxrun offline, 24-bit 48 kHz files (64 ch %.0f s, 512 ch %.0f s);\n"
                "audio seconds per wall second, best of %d:\n",
                seconds, seconds / 4.0, repetitions);
    std::printf("%-32s %12s %12s\n", "", "64 ch", "512 ch");
    std::printf("%-32s %12s %12s\n", "maxrun kelt5.dizavu~", rate(at64.maxrun).c_str(), rate(at512.maxrun).c_str());
    std::printf("%-32s %12s %12s\n", "pd -batch readsf~", rate(at64.pd).c_str(), "-");
    std::printf("%-32s %12s %12s\n", "libsndfile read loop", rate(at64.libsndfile).c_str(), rate(at512.libsndfile).c_str());
    std::printf("%-32s %12s %12s\n", "ratio maxrun / pd", ratio(at64.maxrun, at64.pd).c_str(), "-");
    std::printf("%-32s %12s %12s\n", "ratio maxrun / libsndfile loop", ratio(at64.maxrun, at64.libsndfile).c_str(),
                ratio(at512.maxrun, at512.libsndfile).c_str());
    return 0;
}
