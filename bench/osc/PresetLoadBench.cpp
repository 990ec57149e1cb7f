// Loads presets that the player saved with its snapshots, of 200 and of 1000
// snapshots, in the text and the binary form, and reads a text preset line of
// many numbers, of 100,000 and of 500,000. The table at the end gives the
// time of each size and how it grows with the size: linear growth is 5x.
//
// No program a user would pick loads these presets, so there is no peer for
// the whole load. Beside the binary load stands liblo decoding and
// dispatching the same packet to one catch-all method (no state, no
// snapshots rebuilt), and beside the long line a bare std::from_chars pass
// over its numbers: floors, not rivals.
#include "common/ConsoleLog.h"
#include "dsp/AudioFilePlayer.h"
#include "files/File.h"
#include "osc/MessageFlag.h"
#include "osc/OscBundle.h"

#include "FastestRunReporter.h"

#include <benchmark/benchmark.h>
#include <lo/lo.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>

namespace {

constexpr int repetitions = 3;
constexpr unsigned int channels = 2;
constexpr unsigned long ringFrames = 65536;

std::filesystem::path const& folder()
{
    static std::filesystem::path const made = [] {
        std::filesystem::path path = std::filesystem::temp_directory_path()
                                     / ("kvx_preset_bench_" + std::to_string(getpid()));
        std::filesystem::create_directories(path);
        return path;
    }();
    return made;
}

// The player's preset with that many snapshots of its state, saved once per
// size and form; the extension chooses the form.
kvx::File const& savedPreset(long snapshots, char const* extension)
{
    static std::map<std::pair<long, std::string>, kvx::File> saved;
    auto [found, added] = saved.try_emplace({snapshots, extension});
    if (added) {
        kvx::AudioFilePlayer player(channels, ringFrames);
        for (long i = 0; i < snapshots; ++i)
            player.GetSnapshotManager().AddNewSnapshot(true);
        std::string const name = "snapshots" + std::to_string(snapshots) + extension;
        found->second = kvx::File(kvx::String((folder() / name).string()));
        player.SavePreset(found->second, kvx::String::NewLine(), true);
    }
    return found->second;
}

// Each load goes into a player without snapshots, as a patch's first load does.
void loadInto(benchmark::State& state, long snapshots, char const* extension)
{
    kvx::File const& file = savedPreset(snapshots, extension);
    kvx::AudioFilePlayer player(channels, ringFrames);
    for (auto _ : state) {
        state.PauseTiming();
        player.ProcessMessageOrBundle(kvx::OscMessage("/snapshot/clear"), kvx::MessageFlag::normal);
        state.ResumeTiming();
        player.LoadPreset(file, kvx::MessageFlag::normal);
        if (player.GetSnapshotManager().GetNumSnapshots() != static_cast<unsigned long>(snapshots))
            state.SkipWithError("the preset did not give its snapshots back");
    }
}

void LoadText(benchmark::State& state, long snapshots)
{
    loadInto(state, snapshots, ".txt");
}

void LoadBinary(benchmark::State& state, long snapshots)
{
    loadInto(state, snapshots, ".osc");
}

int countArguments(char const*, char const*, lo_arg**, int argc, lo_message, void* count)
{
    *static_cast<int*>(count) += argc;
    return 0;
}

void LibloDispatchBinary(benchmark::State& state, long snapshots)
{
    kvx::File const& file = savedPreset(snapshots, ".osc");
    std::ifstream in(file.GetFullPathName().ToStdString(), std::ios::binary);
    std::string const bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string const socket = (folder() / "liblo").string();
    lo_server server = lo_server_new_with_proto(socket.c_str(), LO_UNIX, nullptr);
    if (server == nullptr) {
        state.SkipWithError("liblo could not make its server");
        return;
    }
    int arguments = 0;
    lo_server_add_method(server, nullptr, nullptr, countArguments, &arguments);
    for (auto _ : state) {
        if (lo_server_dispatch_data(server, const_cast<char*>(bytes.data()), bytes.size()) < 0)
            state.SkipWithError("liblo refused the packet");
        benchmark::DoNotOptimize(arguments);
    }
    lo_server_free(server);
    std::filesystem::remove(socket);
}

// One message of that many numbers, as a text preset holds it.
std::string const& longLine(long numbers)
{
    static std::map<long, std::string> lines;
    auto [found, added] = lines.try_emplace(numbers);
    if (added) {
        found->second = "/list";
        for (long i = 0; i < numbers; ++i)
            found->second += " " + std::to_string(i % 1000) + ".5";
    }
    return found->second;
}

void ReadLongLine(benchmark::State& state, long numbers)
{
    std::filesystem::path const path = folder() / ("line" + std::to_string(numbers) + ".txt");
    std::ofstream(path) << longLine(numbers) << "\n";
    kvx::File const file(kvx::String(path.string()));
    for (auto _ : state) {
        kvx::OscBundle const bundle = kvx::OscBundle::CreateFromTextFile(file);
        if (bundle.GetNumElements() != 1 || bundle[0].GetMessage()->GetNumArguments() != static_cast<unsigned long>(numbers))
            state.SkipWithError("the line did not read as one message of its numbers");
    }
}

void FromCharsLongLine(benchmark::State& state, long numbers)
{
    std::string const& line = longLine(numbers);
    for (auto _ : state) {
        double sum = 0.0;
        char const* at = line.data() + 5;
        char const* const end = line.data() + line.size();
        while (at < end) {
            double value = 0.0;
            at = std::from_chars(at + 1, end, value).ptr;
            sum += value;
        }
        benchmark::DoNotOptimize(sum);
    }
}

class GrowthTable : public FastestRunReporter {
public:
    GrowthTable() : FastestRunReporter(Clock::real) {}

    void printRatios() const
    {
        std::printf("\nWall time per load or read, fastest of %d; growth from the small size to the large one"
                    " (linear: 5.0x):\n",
                    repetitions);
        std::printf("%-40s %12s %12s %8s\n", "", "small", "large", "growth");
        row("text preset, 200 / 1000 snapshots", "LoadText/200", "LoadText/1000");
        row("binary preset, 200 / 1000 snapshots", "LoadBinary/200", "LoadBinary/1000");
        row("  liblo dispatch of the same packets", "LibloDispatchBinary/200", "LibloDispatchBinary/1000");
        row("text line, 100,000 / 500,000 numbers", "ReadLongLine/100000", "ReadLongLine/500000");
        row("  std::from_chars over the same numbers", "FromCharsLongLine/100000", "FromCharsLongLine/500000");
        std::printf("\n%-40s %12s %12s %8s\n", "", "ours", "floor", "ratio");
        beside("binary preset of 1000 snapshots", "LoadBinary/1000", "LibloDispatchBinary/1000");
        beside("text line of 500,000 numbers", "ReadLongLine/500000", "FromCharsLongLine/500000");
    }

private:
    // The runs report in milliseconds, their unit.
    static std::string milliseconds(double value)
    {
        char text[32];
        std::snprintf(text, sizeof text, "%.2f ms", value);
        return text;
    }

    void row(char const* label, char const* small, char const* large) const
    {
        double const a = time(small);
        double const b = time(large);
        std::printf("%-40s %12s %12s %7.1fx\n", label, milliseconds(a).c_str(), milliseconds(b).c_str(),
                    a > 0 ? b / a : 0.0);
    }

    void beside(char const* label, char const* ours, char const* floor) const
    {
        double const a = time(ours);
        double const b = time(floor);
        std::printf("%-40s %12s %12s %7.1fx\n", label, milliseconds(a).c_str(), milliseconds(b).c_str(),
                    b > 0 ? a / b : 0.0);
    }
};

} // namespace

// Named by their size, so that the table finds each run by its name.
#define KVX_SIZES(function, small, large)                                                                            \
    BENCHMARK_CAPTURE(function, small, small)->Repetitions(repetitions)->Unit(benchmark::kMillisecond)->UseRealTime(); \
    BENCHMARK_CAPTURE(function, large, large)->Repetitions(repetitions)->Unit(benchmark::kMillisecond)->UseRealTime()

KVX_SIZES(LoadText, 200, 1000);
KVX_SIZES(LoadBinary, 200, 1000);
KVX_SIZES(LibloDispatchBinary, 200, 1000);
KVX_SIZES(ReadLongLine, 100000, 500000);
KVX_SIZES(FromCharsLongLine, 100000, 500000);

int main(int argc, char** argv)
{
    kvx::ConsoleLog::SetType(3);
    int const status = runWithRatioTable<GrowthTable>(argc, argv);
    std::filesystem::remove_all(folder());
    return status;
}
