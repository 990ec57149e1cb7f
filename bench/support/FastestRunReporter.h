#pragma once

// Prints the runs as usual and keeps each benchmark's fastest repetition, so the ratio
// table at the end compares best cases, which load on a shared machine disturbs least.

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

class FastestRunReporter : public benchmark::ConsoleReporter {
public:
    enum class Clock { cpu, real };

    explicit FastestRunReporter(Clock clock = Clock::cpu) : mClock(clock) {}

    void ReportRuns(std::vector<Run> const& runs) override
    {
        for (Run const& run : runs) {
            if (run.run_type != Run::RT_Iteration)
                continue;
            double const ns = mClock == Clock::cpu ? run.GetAdjustedCPUTime() : run.GetAdjustedRealTime();
            auto [found, inserted] = mNanoseconds.try_emplace(run.run_name.function_name, ns);
            if (!inserted && ns < found->second)
                found->second = ns;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // 0 when the benchmark did not run (filtered out).
    double time(std::string const& name) const
    {
        auto found = mNanoseconds.find(name);
        return found == mNanoseconds.end() ? 0.0 : found->second;
    }

private:
    Clock mClock;
    std::map<std::string, double> mNanoseconds;
};

// The tail of a benchmark program whose reporter ends with a ratio table:
// runs what the command line selects, then prints the table.
template <class RatioTableReporter>
int runWithRatioTable(int& argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioTableReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
