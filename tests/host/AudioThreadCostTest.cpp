// What the host's audio thread costs, measured on the audio thread itself: a
// signal object of the test counts, from the end of its first block to its
// last, every allocation, lock and wait of the thread, while it sets a queue
// element and schedules a long message in every block, beside the probe
// module, with the outlets' samples kept for the main thread.

#include "HostFixtures.h"

#include "AllocationCounter.h"
#include "WaitCounter.h"

#include "ext.h"
#include "ext_obex.h"
#include "z_dsp.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <optional>

using namespace maxhost;

namespace {

constexpr long countedBlocks = 200;
// More atoms than one of schedule_delay's records holds.
constexpr short scheduledAtoms = 20;

struct Meter {
    t_pxobject ob;
    t_qelem* qelem;
    long blocks;
};

t_class* meterClass = nullptr;

// The counters live on the audio thread from the end of the first block to
// the end of the last counted one.
std::optional<testing_support::AllocationCounter> allocations;
std::optional<testing_support::WaitCounter> waits;
struct Counts {
    long allocations = -1;
    long locks = -1;
    long waits = -1;
};
Counts counted;
std::atomic<long> qelemRuns {0};
std::atomic<long> scheduledRuns {0};
std::atomic<long> atomsReceived {0};

void meterQelem(Meter*)
{
    ++qelemRuns;
}

void meterScheduled(Meter*, t_symbol*, long argc, t_atom* argv)
{
    ++scheduledRuns;
    if (argc == scheduledAtoms && atom_getlong(argv + argc - 1) == argc - 1)
        ++atomsReceived;
}

void meterPerform(Meter* x, t_object*, double**, long, double** outs, long numouts, long frames, long, void*)
{
    for (long c = 0; c < numouts; ++c)
        for (long i = 0; i < frames; ++i)
            outs[c][i] = 0.25;
    qelem_set(x->qelem);
    t_atom atoms[scheduledAtoms];
    for (short i = 0; i < scheduledAtoms; ++i)
        atom_setlong(atoms + i, i);
    schedule_delay(x, reinterpret_cast<method>(meterScheduled), 0, gensym("tick"), scheduledAtoms, atoms);

    ++x->blocks;
    if (x->blocks == 1) {
        allocations.emplace();
        waits.emplace();
    } else if (x->blocks == countedBlocks + 1) {
        counted = {allocations->count(), waits->locks(), waits->count()};
        allocations.reset();
        waits.reset();
    }
}

void meterDsp64(Meter* x, t_object* dsp64, short*, double, long, long)
{
    x->blocks = 0;
    object_method(dsp64, gensym("dsp_add64"), x, reinterpret_cast<void*>(meterPerform), nullptr, nullptr);
}

void* meterNew(t_symbol*, long, t_atom*)
{
    auto* x = static_cast<Meter*>(object_alloc(meterClass));
    z_dsp_setup(&x->ob, 0);
    outlet_new(x, "signal");
    outlet_new(x, "signal");
    x->qelem = qelem_new(x, reinterpret_cast<method>(meterQelem));
    return x;
}

void meterFree(Meter* x)
{
    z_dsp_free(&x->ob);
    qelem_free(x->qelem);
}

void registerMeter()
{
    static std::once_flag once;
    std::call_once(once, [] {
        meterClass = class_new("blockmeter~", reinterpret_cast<method>(meterNew), reinterpret_cast<method>(meterFree),
                               sizeof(Meter), nullptr, A_GIMME, 0);
        class_addmethod(meterClass, reinterpret_cast<method>(meterDsp64), "dsp64", A_CANT, 0);
        class_dspinit(meterClass);
        class_register(CLASS_BOX, meterClass);
    });
}

class AudioThreadCost : public testing::TestWithParam<bool> {
protected:
    AudioThreadCost()
    {
        registerMeter();
        counted = {};
        qelemRuns = 0;
        scheduledRuns = 0;
        atomsReceived = 0;
    }
};

TEST_P(AudioThreadCost, BlocksAfterTheFirstNeitherAllocateNorLockNorWait)
{
    Settings settings = hosttest::probeSettings();
    settings.realtime = GetParam();
    Session session(settings);
    session.create("hostprobe~");
    Box& meter = session.create("blockmeter~");
    session.dspOn();
    session.runBlocks(countedBlocks + 10);
    session.idle();

    EXPECT_EQ(counted.allocations, 0);
    EXPECT_EQ(counted.locks, 0);
    EXPECT_EQ(counted.waits, 0);
    // What the blocks asked for reached the main and scheduler threads, and
    // the outlets' samples the main thread.
    EXPECT_GT(qelemRuns.load(), 0);
    EXPECT_EQ(scheduledRuns.load(), countedBlocks + 10);
    EXPECT_EQ(atomsReceived.load(), scheduledRuns.load());
    EXPECT_EQ(meter.signal(0).size(), static_cast<size_t>((countedBlocks + 10) * settings.vectorSize));
}

INSTANTIATE_TEST_SUITE_P(BothDrivers, AudioThreadCost, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "RealTime" : "Offline"; });

} // namespace
