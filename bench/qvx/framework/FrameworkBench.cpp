// Times the graph framework's two hand-overs beside their plain peers and
// prints the ratios, ours over the peer's, as a table at the end:
// - the sample I/O buffer: storing and reading 512 interleaved stereo frames,
//   beside memcpy of the same bytes in and out;
// - the thread junction: one hand-over between two threads, beside a
//   std::mutex/std::condition_variable ping-pong of one pointer.
// Each figure is the fastest of several repetitions (for the junction, of
// many short runs taken in turns with its peer's).

#include <benchmark/benchmark.h>

#include "FastestRunReporter.h"

#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "framework/Connexion.h"
#include "framework/QVXIOBuffer.h"
#include "framework/ThreadConnect.h"

namespace {

constexpr int kFrames = 512;
constexpr int kChannels = 2;

void ioBuffer(benchmark::State& state)
{
    qvx_2_99_94::QVXIOBuffer buffer;
    buffer.initBuffers(4096, kChannels);
    std::vector<float> in(kFrames * kChannels, 0.25f);
    std::vector<float> out(kFrames * kChannels);
    qvx_2_99_94::QVXIOBuffer::identic<float> same;
    for (auto _ : state) {
        buffer.storeData(in.data(), kFrames, same);
        buffer.getData(out.data(), kFrames);
        benchmark::DoNotOptimize(out.data());
    }
}

void memcpyPeer(benchmark::State& state)
{
    std::vector<float> in(kFrames * kChannels, 0.25f);
    std::vector<float> middle(kFrames * kChannels);
    std::vector<float> out(kFrames * kChannels);
    for (auto _ : state) {
        std::memcpy(middle.data(), in.data(), in.size() * sizeof(float));
        benchmark::ClobberMemory();
        std::memcpy(out.data(), middle.data(), middle.size() * sizeof(float));
        benchmark::DoNotOptimize(out.data());
    }
}

// The upstream module of the junction: it only owns the frame handed over.
class Writer : public Module {
public:
    Writer() : Module(nullptr, 1, 0x1000, 0, 0)
    {
        mKind = 2;
        mOutput = new_connexion(kFrames, 0x1000, true, DataFrame::Allocator());
        mOutput->mWriter = this;
        mOutput->mMapTimes.resize(2);
    }
    int run(bool) override { return 0; }
};

// A reader downstream of the junction.
class Reader : public Module {
public:
    Reader() : Module(nullptr, 0x702, 0x1000, 0, 0) { mKind = 3; }
    int run(bool) override { return 0; }
};

void junction(benchmark::State& state)
{
    Writer writer;
    ThreadConnect connector(nullptr, "thread connector module", 0, 0);
    Reader reader;
    connector.connect(writer.mOutput);
    reader.connect(connector.mOutput);
    connector.prepareSync();
    auto const rounds = state.max_iterations;
    std::thread downstream([&] {
        for (benchmark::IterationCount i = 0; i < rounds; ++i)
            connector.run(false);
    });
    for (auto _ : state)
        connector.run(true);
    downstream.join();
}

void pingPongPeer(benchmark::State& state)
{
    std::mutex mutex;
    std::condition_variable cond;
    void* slot = nullptr;
    bool taken = false;
    auto const rounds = state.max_iterations;
    std::thread other([&] {
        for (benchmark::IterationCount i = 0; i < rounds; ++i) {
            std::unique_lock<std::mutex> lock(mutex);
            cond.wait(lock, [&] { return slot != nullptr; });
            slot = nullptr;
            taken = true;
            cond.notify_all();
        }
    });
    int token = 0;
    for (auto _ : state) {
        std::unique_lock<std::mutex> lock(mutex);
        slot = &token;
        taken = false;
        cond.notify_all();
        cond.wait(lock, [&] { return taken; });
    }
    other.join();
}

class CollectingReporter : public FastestRunReporter {
public:
    CollectingReporter() : FastestRunReporter(Clock::real) {}

    void printRatios() const
    {
        std::printf("\n%-44s %12s %12s %8s %6s\n", "comparison", "ours ns", "peer ns", "ratio", "goal");
        row("I/O buffer store+read 512 stereo / memcpy", "io_buffer", "memcpy", 3.0);
        row("junction hand-over / mutex+condvar ping-pong", "junction", "ping_pong", 1.5);
    }

private:
    void row(char const* what, char const* ours, char const* peer, double goal) const
    {
        double const o = time(ours);
        double const p = time(peer);
        if (o <= 0 || p <= 0)
            return;
        std::printf("%-44s %12.1f %12.1f %8.2f %6.1f\n", what, o, p, o / p, goal);
    }
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::RegisterBenchmark("io_buffer", ioBuffer)->Repetitions(5)->MinTime(0.05);
    benchmark::RegisterBenchmark("memcpy", memcpyPeer)->Repetitions(5)->MinTime(0.05);
    // Hand-overs wait on the scheduler, whose delays follow the machine's
    // load: the two are timed in turns, many short times each, so that both
    // see the same quiet moments, of which the table takes the best.
    for (int turn = 0; turn < 20; ++turn) {
        benchmark::RegisterBenchmark("junction", junction)->MinTime(0.01)->UseRealTime();
        benchmark::RegisterBenchmark("ping_pong", pingPongPeer)->MinTime(0.01)->UseRealTime();
    }
    return runWithRatioTable<CollectingReporter>(argc, argv);
}
