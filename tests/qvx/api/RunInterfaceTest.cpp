/*
 * Exercises the run interface end to end: `create` builds a run from an argument vector through
 * `qvxinit`, and the tests feed it through `process`, `processFrame` and `processToEOF`, drain it
 * through `getOutput`, query it, and let a `RunGuard` shut it down. Failures leave their text in
 * the error store, which `storedText` reads back for assertion messages. Several tests reach into
 * the handle's fields (`inputRing`, `outputBuffer`, `dataQueue`, `stopRequested`) to set up a
 * state or inspect the result directly. The last test reads the error store from a second thread
 * while failing creations write to it.
 */
#include "api/RunInterface.h"

#include <gtest/gtest.h>
#include <xmmintrin.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "QvxTestSupport.h"
#include "framework/Globals.h"
#include "framework/TaggedRecords.h"
#include "grelm/LangMessages.h"

namespace {

using namespace qvx_2_99_94;

// Each test calls this through `create`, but the work happens once per process.
void quietCatalogue()
{
    // A function-local static initialised by a comma expression runs the catalogue load and
    // `set_quiet` on the first call only, and C++ makes that initialisation thread-safe.
    static bool const once = (qvx_test::loadBuiltCatalogue(), set_quiet(), true);
    (void)once;
}

// The fields start at -1 and null, so a test can tell whether `qvxinit` wrote them; the
// failed-creation test shows that `latency` is written as 0 even when creation fails.
struct Created {
    P_handle* run = nullptr;
    int result = -1;
    int latency = -1;
};

// `args` is taken by value, so inserting "qvx" as `argv[0]` never changes the caller's list, and
// the pointer from `args.data()` stays valid for the whole `qvxinit` call.
Created create(std::vector<char const*> args, int outputFrames = 64, int preroll = 0)
{
    quietCatalogue();
    args.insert(args.begin(), "qvx");
    Created c;
    c.result = qvxinit(static_cast<int>(args.size()), args.data(), &c.run, outputFrames, preroll, &c.latency);
    return c;
}

// A resynthesis of one or two channels from memory into memory.
Created resynthesis(char const* channels = "1")
{
    return create({"-quiet", "-M1024", "-N1024", "-A", "-Z", "-Imem", "-nmt", "-numC", channels, "-R44100", "--"});
}

// The 4096-byte buffer bounds the text, because `getErrorMessage` cuts longer texts to the size it
// is given.
std::string storedText()
{
    char text[4096];
    getErrorMessage(text, sizeof text);
    return text;
}

// Each guard is constructed only after the `ASSERT` on the result, so it shuts down a created run
// even when a later `ASSERT` leaves the test early.
struct RunGuard {
    P_handle* run;
    ~RunGuard() { shutdown(run); }
};

// The cases traced: a null buffer, a size of 0 or a negative size return 0 and leave the buffer as
// "xxxxxxx". A size of 1 writes only the terminator and returns 1. A size of 4 keeps three
// characters, "abc", and returns 1.
TEST(RunInterfaceTest, TheErrorStore)
{
    setErrorMessage("abcdef");
    char buffer[8] = "xxxxxxx";
    EXPECT_EQ(getErrorMessage(nullptr, 8), 0);
    EXPECT_EQ(getErrorMessage(buffer, 0), 0);
    EXPECT_EQ(getErrorMessage(buffer, -3), 0);
    EXPECT_STREQ(buffer, "xxxxxxx");
    EXPECT_EQ(getErrorMessage(buffer, 1), 1);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(getErrorMessage(buffer, 4), 1);
    EXPECT_STREQ(buffer, "abc");
    // An exception's `what()` text replaces whatever the store held.
    storeErrorMessage(std::runtime_error("from an exception"));
    EXPECT_EQ(storedText(), "from an exception");
}

// With a null handle, the feeding calls return -1, `processToEOF` and `getCurrDelay` return 0, and
// `shutdown` simply returns.
TEST(RunInterfaceTest, NullHandles)
{
    float samples[4] = {};
    EXPECT_EQ((process<float, float>(nullptr, samples, 4, nullptr, 0)), -1);
    EXPECT_EQ(processFrame<float>(nullptr, samples, 4, 0.0), -1);
    EXPECT_EQ(process(nullptr), -1);
    EXPECT_EQ(processToEOF(nullptr, 1), 0);
    EXPECT_EQ(getCurrDelay(nullptr), 0);
    shutdown(nullptr);
}

TEST(RunInterfaceTest, AFailedCreationStoresItsTextAndGivesNoHandle)
{
    // "-Aced" asks for an analysis the build refuses, so `qvxinit` returns 1, leaves the handle
    // null and stores the catalogue text, trailing newline included.
    Created const c = create({"-quiet", "-Aced", "-Imem", "-nmt", "-R44100", "--"});
    EXPECT_EQ(c.result, 1);
    EXPECT_EQ(c.run, nullptr);
    EXPECT_EQ(c.latency, 0);
    EXPECT_EQ(storedText(), "Quavix::InternalError::ced analysis is not available in this version of Quavix!\n");
}

TEST(RunInterfaceTest, QueriesOfACreatedRun)
{
    // A two-channel run without pre-roll reports no latency and an empty output buffer; the window
    // and FFT size queries return -1 for every index tried here, 1 and -1 included.
    Created const c = resynthesis("2");
    ASSERT_EQ(c.result, 0) << storedText();
    RunGuard guard{c.run};
    EXPECT_EQ(c.latency, 0);
    EXPECT_EQ(getOBufLevel(c.run), 0);
    EXPECT_EQ(getMaxPosition(c.run), 1.0);
    EXPECT_EQ(getRequiredFrames(c.run, 2), 0);
    EXPECT_EQ(getWindowSize(c.run, 2), -1);
    EXPECT_EQ(getWindowSize(c.run, 1), -1);
    EXPECT_EQ(getFFTSize(c.run, 2), -1);
    EXPECT_EQ(getFFTSize(c.run, -1), -1);
    EXPECT_EQ(getRtParamsSize(c.run), 0);
}

TEST(RunInterfaceTest, ShortInputIsScaledIntoTheRing)
{
    Created const c = resynthesis();
    ASSERT_EQ(c.result, 0) << storedText();
    RunGuard guard{c.run};
    // Short samples are divided by 32767: 32767 gives 1.0, -32767 gives -1.0, and 16384 gives
    // 16384/32767, about 0.50002.
    short const in[3] = {32767, -32767, 16384};
    // Too few frames for an analysis frame: they are only written into the ring.
    EXPECT_EQ((process<short, short>(c.run, in, 3, nullptr, 0)), 0);
    std::vector<float> const& ring = c.run->inputRing[0];
    // The write position points past the last sample written, so the three samples start three
    // places before it; the `ASSERT` makes sure they sit there without wrapping.
    int const at = c.run->inputWritePos[0] - 3;
    ASSERT_GE(at, 0);
    EXPECT_FLOAT_EQ(ring[at], 1.0f);
    EXPECT_FLOAT_EQ(ring[at + 1], -1.0f);
    EXPECT_FLOAT_EQ(ring[at + 2], 16384.0f / 32767.0f);
    EXPECT_GT(getRequiredFrames(c.run, 0), 0);
    // `inputPosition` counts every frame taken; after the zero frame below it is 3 + 1 = 4, and
    // the empty `double` call leaves it there.
    EXPECT_EQ(c.run->inputPosition, 3);
    // A null pointer feeds zeros; no frames leaves everything as it is.
    EXPECT_EQ((process<float, float>(c.run, nullptr, 1, nullptr, 0)), 0);
    EXPECT_EQ(ring[at + 3], 0.0f);
    EXPECT_EQ((process<double, float>(c.run, nullptr, 0, nullptr, 0)), 0);
    EXPECT_EQ(c.run->inputPosition, 4);
}

// The latency of a pre-rolled run is where the caller's input comes out of
// the output, which starts with the response to the silence.
TEST(RunInterfaceTest, APrerollsLatencyIsTheDelayOfTheCallersInput)
{
    struct Case {
        char const* window;
        int preroll;
    } const cases[] = {{"-M1024", 1}, {"-M1024", 64}, {"-M1024", 1024}, {"-M256", 64}, {"-M4096", 3000}};
    for (Case const& k : cases) {
        SCOPED_TRACE(testing::Message() << k.window << ", pre-roll " << k.preroll);
        Created const c =
            create({"-quiet", k.window, "-A", "-Z", "-Imem", "-nmt", "-numC", "1", "-R44100", "--"}, 64, k.preroll);
        ASSERT_EQ(c.result, 0) << storedText();
        RunGuard guard{c.run};
        // The response to the pre-roll silence is already waiting before any input arrives.
        EXPECT_GE(getOBufLevel(c.run), k.preroll);
        EXPECT_GT(c.latency, 0);
        // The input extends 20000 frames past the latency, so the impulse at frame 100 comes out
        // well before the feeding stops.
        std::vector<float> in(static_cast<std::size_t>(c.latency) + 20000), out, block(64);
        std::size_t const at = 100;
        in[at] = 1.0f;
        // Draining once before feeding collects the pre-roll response first, so index 0 of `out`
        // is the first frame the run produced.
        auto take = [&] {
            for (int got; (got = getOutput<float>(c.run, block.data(), 64, nullptr)) > 0;)
                out.insert(out.end(), block.begin(), block.begin() + got);
        };
        take();
        // Only whole 64-frame blocks are fed, and a shorter remainder is left out.
        for (std::size_t i = 0; i + 64 <= in.size(); i += 64) {
            ASSERT_GE((process<float, float>(c.run, in.data() + i, 64, nullptr, 0)), 0) << storedText();
            take();
        }
        auto const peak = std::max_element(out.begin(), out.end(),
                                           [](float a, float b) { return std::fabs(a) < std::fabs(b); });
        EXPECT_NEAR(*peak, 1.0f, 0.05f);
        // The peak is taken by magnitude; for a latency L it must sit at output index 100 + L.
        EXPECT_EQ(peak - out.begin(), static_cast<long>(at) + c.latency);
    }
}

TEST(RunInterfaceTest, AFrameOfTheWrongSizeIsRefused)
{
    Created const c = resynthesis();
    ASSERT_EQ(c.result, 0) << storedText();
    RunGuard guard{c.run};
    std::vector<float> frame(100);
    // A 100-frame block is not the size `processFrame` expects from this run, so the call stores
    // the text and returns -1.
    EXPECT_EQ(processFrame<float>(c.run, frame.data(), 100, 0.0), -1);
    EXPECT_EQ(storedText(), "processFrame called with wrong frame size");
}

TEST(RunInterfaceTest, SampleOutputIsConvertedAndShortSaturates)
{
    Created const c = resynthesis("2");
    ASSERT_EQ(c.result, 0) << storedText();
    RunGuard guard{c.run};
    float const left[2] = {1.5f, 0.25f};
    float const right[2] = {-1.5f, -0.5f};
    QVXIOBuffer::identic<float> same;
    // Two frames per channel go straight into the output buffer, without any processing.
    c.run->outputBuffer.storeData(left, 2, 0, same);
    c.run->outputBuffer.storeData(right, 2, 1, same);
    int level = -5;
    short dummy[4] = {};
    // A negative frame count takes nothing and leaves `level` as it was.
    EXPECT_EQ(getOutput<short>(c.run, dummy, -1, &level), 0);
    EXPECT_EQ(level, -5);
    short out[4] = {};
    EXPECT_EQ(getOutput<short>(c.run, out, 1, &level), 1);
    // The level after the call is the number of frames still waiting: 2 stored minus 1 taken.
    EXPECT_EQ(level, 1);
    // Frames come out interleaved; 1.5 and -1.5 saturate to 32767 and -32767.
    EXPECT_EQ(out[0], 32767);
    EXPECT_EQ(out[1], -32767);
    float rest[4] = {};
    // The float read asks for 4 frames but gets the 1 frame left, unscaled.
    EXPECT_EQ(getOutput<float>(c.run, rest, 4, nullptr), 1);
    EXPECT_EQ(rest[0], 0.25f);
    EXPECT_EQ(rest[1], -0.5f);
}

TEST(RunInterfaceTest, RecordsAreTakenOnlyWhileTheFrontIsOfTheirKind)
{
    Created const c = resynthesis();
    ASSERT_EQ(c.result, 0) << storedText();
    RunGuard guard{c.run};
    c.run->dataOutput = true;
    // The queue front is a data frame, with a VUF record behind it.
    c.run->dataQueue.push_back(new DataFrameTagged(16));
    auto* vuf = new VufInfoTagged;
    vuf->mVuf = -3.0f;
    vuf->mTime = 0.5;
    c.run->dataQueue.push_back(vuf);
    VufInfo records[2];
    int level = -1;
    // While a data frame is at the front, asking for VUF records takes none and reports the 2
    // records queued.
    EXPECT_EQ(getOutput<VufInfo>(c.run, records, 2, &level), 0);
    EXPECT_EQ(level, 2);
    DataFrameAna frame(16, 0, DataFrame::Allocator());
    DataFrame* frames[1] = {&frame};
    EXPECT_EQ(getOutput<DataFrame*>(c.run, frames, 1, &level), 1);
    EXPECT_EQ(getOutput<VufInfo>(c.run, records, 2, &level), 1);
    EXPECT_EQ(level, 0);
    EXPECT_EQ(records[0].vuFrequency, 0.0f);
    // Once the data frame has been taken, the VUF record comes out with the time it was given.
    EXPECT_EQ(records[0].time, 0.5);
    c.run->dataOutput = false;
}

TEST(RunInterfaceTest, ConstantTranspositionAndDilation)
{
    Created const c = resynthesis();
    ASSERT_EQ(c.result, 0) << storedText();
    RunGuard guard{c.run};
    BreakPointDesc& desc = static_cast<Globals*>(c.run)->breakPointDesc;
    // Transposition is read back as 300 + (-100) = 200, while the KE curve holds -100 alone; both
    // curves are evaluated at time 0.
    set_const_transpose(c.run, 300, -100);
    set_const_dilate(c.run, 2.0);
    EXPECT_EQ(desc[BP_TRANSPOSITION](0.0, false), 200.0);
    EXPECT_EQ(desc[BP_TRANSPOSITION_KE](0.0, false), -100.0);
    EXPECT_EQ(desc[BP_DILATION](0.0, false), 2.0);
    EXPECT_EQ(desc[BP_DILATION].size(), 1u);
}

// A run that has stopped takes nothing more: the call returns instead of waiting for it.
TEST(RunInterfaceTest, FeedingAStoppedRunReturns)
{
    Created const c = resynthesis();
    ASSERT_EQ(c.result, 0) << storedText();
    RunGuard guard{c.run};
    std::vector<float> in(8192, 0.1f);
    // The stop flag is set before feeding, so both calls must come back with a non-negative result
    // instead of blocking.
    static_cast<Globals*>(c.run)->stopRequested.store(true);
    EXPECT_GE((process<float, float>(c.run, in.data(), 8192, nullptr, 0)), 0);
    EXPECT_GE(processToEOF(c.run, 0), 0);
}

TEST(RunInterfaceTest, TheCallersFloatingPointModeSurvives)
{
    Created const c = resynthesis();
    ASSERT_EQ(c.result, 0) << storedText();
    RunGuard guard{c.run};
    unsigned const saved = _mm_getcsr();
    // Sets the bits selected by the mask to a pattern of the test's own; after the three calls
    // those bits must read the same.
    unsigned const mine = (saved & ~0xe040u) | 0x2000u;
    _mm_setcsr(mine);
    float in[16] = {};
    process<float, float>(c.run, in, 16, nullptr, 0);
    float out[16];
    getOutput<float>(c.run, out, 16, nullptr);
    processFrame<float>(c.run, in, 16, 0.0);
    EXPECT_EQ(_mm_getcsr() & 0xe040u, mine & 0xe040u);
    // Restores the saved control word so that later tests run in the original mode.
    _mm_setcsr(saved);
}

TEST(RunInterfaceTest, TheErrorTextIsReadWhileRunsFail)
{
    std::atomic<bool> done{false};
    // The reader polls `getErrorMessage` until `done` is set, while each of the 20 failing
    // creations writes its text to the store.
    std::thread reader([&] {
        char text[256];
        while (!done.load())
            getErrorMessage(text, sizeof text);
    });
    for (int i = 0; i < 20; ++i) {
        Created const c = create({"-quiet", "-Aced", "-Imem", "-nmt", "-R44100", "--"});
        EXPECT_EQ(c.result, 1);
    }
    // Setting `done` before `join` ends the reader's loop, otherwise `join` would wait forever.
    done.store(true);
    reader.join();
}

} // namespace
