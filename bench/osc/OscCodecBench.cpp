// Encodes and decodes a typical player report, a bundle of 10 messages with
// floats, ints and strings, with our codec and with liblo, and prints the two
// throughputs side by side. Both encode into a buffer they keep; ours decodes
// into a bundle it keeps, as a receiver does in steady state, and also into a
// new bundle each time, the report and a packet of one message alike.
#include "common/ConsoleLog.h"
#include "osc/OscHelper.h"
#include "osc/OscInputStream.h"
#include "osc/OscOutputStream.h"

#include <benchmark/benchmark.h>
#include <lo/lo.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <tuple>
#include <vector>
#include <unistd.h>

namespace {

// Each codec runs this often, the runs interleaved in random order, so that a
// change in the machine's load falls on all of them alike.
constexpr int repetitions = 5;

// What a player sends about itself: the names, values and kinds of a status report.
struct ReportLine {
    char const* address;
    char kind;
    double number;
    char const* text;
};

ReportLine const report[10] = {
    {"/progress", 'f', 42.5, nullptr},
    {"/buffering", 'i', 97, nullptr},
    {"/played/total", 'f', 12873.25, nullptr},
    {"/file", 's', 0, "/Users/someone/Music/long take 03.wav"},
    {"/dsp/latency", 'i', 512, nullptr},
    {"/marker", 's', 0, "chorus"},
    {"/samplerate", 'i', 48000, nullptr},
    {"/channels", 'i', 8, nullptr},
    {"/gain", 'f', -6.0, nullptr},
    {"/state", 's', 0, "playing"},
};

kvx::OscBundle ourReport()
{
    kvx::OscBundle bundle;
    for (ReportLine const& line : report) {
        kvx::OscMessage message(line.address);
        if (line.kind == 'f')
            message.Add(static_cast<float>(line.number));
        else if (line.kind == 'i')
            message.Add(static_cast<int>(line.number));
        else
            message.Add(line.text);
        bundle.Add(std::move(message));
    }
    return bundle;
}

lo_bundle libloReport()
{
    lo_bundle bundle = lo_bundle_new(LO_TT_IMMEDIATE);
    for (ReportLine const& line : report) {
        lo_message message = lo_message_new();
        if (line.kind == 'f')
            lo_message_add_float(message, static_cast<float>(line.number));
        else if (line.kind == 'i')
            lo_message_add_int32(message, static_cast<int>(line.number));
        else
            lo_message_add_string(message, line.text);
        lo_bundle_add_message(bundle, line.address, message);
    }
    return bundle;
}

std::string reportBytes()
{
    kvx::OscOutputStream stream;
    stream.WriteBundle(ourReport());
    return std::string(stream.GetData(), stream.GetDataSize());
}

// A packet of one message, as a controller sends a command: the report's file line.
std::string messageBytes()
{
    kvx::OscOutputStream stream;
    stream.WriteMessage(*ourReport()[3].GetMessage());
    return std::string(stream.GetData(), stream.GetDataSize());
}

void countReports(benchmark::State& state, size_t bytes)
{
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

void EncodeOurs(benchmark::State& state)
{
    kvx::OscBundle const bundle = ourReport();
    size_t bytes = 0;
    kvx::OscOutputStream stream;
    for (auto _ : state) {
        stream.Reset();
        stream.WriteBundle(bundle);
        bytes = stream.GetDataSize();
        benchmark::DoNotOptimize(stream.GetData());
    }
    countReports(state, bytes);
}

void EncodeLiblo(benchmark::State& state)
{
    lo_bundle bundle = libloReport();
    char buffer[4096];
    size_t bytes = 0;
    for (auto _ : state) {
        lo_bundle_serialise(bundle, buffer, &bytes);
        benchmark::DoNotOptimize(buffer);
    }
    lo_bundle_free_recursive(bundle);
    countReports(state, bytes);
}

void DecodeOurs(benchmark::State& state)
{
    std::string const bytes = reportBytes();
    kvx::OscBundle bundle;
    for (auto _ : state) {
        kvx::OscInputStream(bytes.data(), bytes.size()).ReadPacketInto(bundle);
        benchmark::DoNotOptimize(bundle);
    }
    countReports(state, bytes.size());
}

void decodeIntoNewBundles(benchmark::State& state, std::string const& bytes)
{
    for (auto _ : state) {
        kvx::OscBundle bundle = kvx::OscHelper::CreateFromData(bytes.data(), bytes.size());
        benchmark::DoNotOptimize(bundle);
    }
    countReports(state, bytes.size());
}

void DecodeOursNewBundle(benchmark::State& state)
{
    decodeIntoNewBundles(state, reportBytes());
}

void DecodeOursNewMessage(benchmark::State& state)
{
    decodeIntoNewBundles(state, messageBytes());
}

int countMessage(char const*, char const*, lo_arg**, int argc, lo_message, void* count)
{
    *static_cast<int*>(count) += argc;
    return 0;
}

// liblo reads a bundle only by dispatching it: a server with one catch-all
// handler, on a local socket it never listens to.
void dispatchWithLiblo(benchmark::State& state, std::string bytes)
{
    std::string const path = "/tmp/osc_codec_bench." + std::to_string(getpid());
    lo_server server = lo_server_new_with_proto(path.c_str(), LO_UNIX, nullptr);
    if (server == nullptr) {
        state.SkipWithError("liblo could not make its server");
        return;
    }
    int arguments = 0;
    lo_server_add_method(server, nullptr, nullptr, countMessage, &arguments);
    for (auto _ : state) {
        lo_server_dispatch_data(server, bytes.data(), bytes.size());
        benchmark::DoNotOptimize(arguments);
    }
    lo_server_free(server);
    std::remove(path.c_str());
    countReports(state, bytes.size());
}

void DecodeLiblo(benchmark::State& state)
{
    dispatchWithLiblo(state, reportBytes());
}

void DecodeLibloMessage(benchmark::State& state)
{
    dispatchWithLiblo(state, messageBytes());
}

// Keeps every run's reports per second, to print ours and liblo's side by side.
class SideBySide : public benchmark::ConsoleReporter {
public:
    void ReportRuns(std::vector<Run> const& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (Run const& run : runs)
            if (run.run_type == Run::RT_Iteration) {
                double& best = rates[run.run_name.function_name];
                best = std::max(best, run.counters.at("items_per_second").value);
            }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\n10-message report bundle (%zu bytes) and 1-message packet (%zu bytes), packets per second"
                    " (best of %d):\n",
                    reportBytes().size(), messageBytes().size(), repetitions);
        std::printf("%-24s %14s %14s %8s\n", "", "ours", "liblo", "ratio");
        for (auto const& [label, ours, liblo] : {std::tuple{"Encode", "EncodeOurs", "EncodeLiblo"},
                                                 std::tuple{"Decode", "DecodeOurs", "DecodeLiblo"},
                                                 std::tuple{"Decode (new bundle)", "DecodeOursNewBundle", "DecodeLiblo"},
                                                 std::tuple{"Decode (new, 1 message)", "DecodeOursNewMessage",
                                                            "DecodeLibloMessage"}}) {
            double const a = rates[ours];
            double const b = rates[liblo];
            std::printf("%-24s %14.0f %14.0f %7.2fx\n", label, a, b, b > 0 ? a / b : 0.0);
        }
    }

private:
    std::map<std::string, double> rates;
};

} // namespace

BENCHMARK(EncodeOurs)->Repetitions(repetitions);
BENCHMARK(EncodeLiblo)->Repetitions(repetitions);
BENCHMARK(DecodeOurs)->Repetitions(repetitions);
BENCHMARK(DecodeOursNewBundle)->Repetitions(repetitions);
BENCHMARK(DecodeLiblo)->Repetitions(repetitions);
BENCHMARK(DecodeOursNewMessage)->Repetitions(repetitions);
BENCHMARK(DecodeLibloMessage)->Repetitions(repetitions);

int main(int argc, char** argv)
{
    kvx::ConsoleLog::SetType(3);
    std::vector<char*> args(argv, argv + argc);
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    SideBySide reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
