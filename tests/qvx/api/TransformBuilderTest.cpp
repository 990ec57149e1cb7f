/*
 * Checks the builders that turn transform settings into a qvx argument vector. `transformRecords`
 * packs channels, window, rates, oversampling, vector size, a flag word and a transposition mode
 * into records, and `transformArgs` writes the vector together with its derived values: output
 * frames, pre-roll, pre-stage hop, processing rate and slot numbers. Slots appear in the texts as
 * "@n@" and are numbered in the order their options are written. Tests compare whole vectors or
 * look up the entry after an option, and for several flag words they pass the vector to `leccmd`
 * and `checkpar` and then inspect the parsed `Globals`. `crossArgs` and the older path from the
 * flag word (`flagWordTransformArgs`, `init_cf_transform`) are checked the same way.
 */
#include "api/TransformBuilder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "QvxTestSupport.h"
#include "api/RunInterface.h"
#include "framework/Globals.h"
#include "grelm/QVXError.h"
#include "program/checkpar.h"
#include "program/leccmd.h"

namespace {

using namespace qvx_2_99_94;
using Texts = std::vector<std::string>;

// The vector of the plain entry's defaults (those of the player object) with the given changes.
struct Settings {
    // With flags 0x3, 153 channels still fit the "-icps" list and 154 do not.
    int channels = 1;
    int windowSize = 1024;
    // With 0 the FFT size equals the window, 1024 giving "-N1024"; a window of 1000 with 2 gives
    // "-N4096".
    int fftOver = 0;
    int vectorSize = 64;
    // 0x2 is the flag word of the default vector that the first test spells out.
    int flags = 0x2;
    int mode = 0;
};

// Both rates are fixed at 44100, and 1200.0 comes out as "-resM 1200.000000"; the records' own
// pointers and values are passed on unchanged.
TransformArgs argsOf(Settings const& s)
{
    // The third value is 4 · 4/3, written in the vector as "5.333333".
    OSControlParams const os{4.0, 4.0, 4.0 * (4.0 / 3.0)};
    TransformRecords const r = transformRecords(s.channels, s.windowSize, s.fftOver, 44100, 44100, 1200.0, os,
                                                s.vectorSize, s.flags, static_cast<Transposition_Mode_E>(s.mode));
    return transformArgs(r.basic, r.os, r.transposePtr, r.detectPtr, r.vufPtr, r.envelopePtr, r.vectorSize, r.preroll);
}

// The entry that follows option in the vector, or "(absent)".
std::string after(Texts const& texts, char const* option)
{
    // The first match wins, so in the default vector, which holds "-D1" twice, only the first
    // occurrence is seen; an option that is the last entry has no follower and counts as absent.
    for (std::size_t i = 0; i + 1 < texts.size(); ++i)
        if (texts[i] == option)
            return texts[i + 1];
    return "(absent)";
}

// Options with their value joined, such as "-M1024", are found as a whole entry; since every
// vector ends with "--", any earlier option has a follower.
bool has(Texts const& texts, char const* option) { return after(texts, option) != "(absent)"; }

TEST(TransformBuilderTest, ThePlayersDefaultVector)
{
    // The vector size of 64 becomes the output frames; there are no slots, and there is no
    // pre-stage hop because both rates are equal.
    TransformArgs const t = argsOf({});
    EXPECT_EQ(t.argv->texts(),
              (Texts{"qvx", "-quiet", "-M1024", "-N1024", "-A", "-D1", "-Z", "-Imem", "-nmt", "-numC", "1",
                     "-oversamp", "4.000000/4.000000,,5.333333", "-synsub", "4", "-P0", "-D1", "-R44100", "-resS",
                     "50.000000", "-resM", "1200.000000", "-trans", "0", "-transmo", "0", "--"}));
    EXPECT_EQ(t.outputFrames, 64);
    EXPECT_EQ(t.preroll, 0);
    EXPECT_EQ(t.argv->slotsUsed(), 0);
    EXPECT_EQ(t.preStageHop, 0);
}

TEST(TransformBuilderTest, FftSizeFollowsTheWindowAndTheOversampling)
{
    Settings s;
    s.windowSize = 1000;
    s.fftOver = 2;
    EXPECT_EQ(after(argsOf(s).argv->texts(), "-M1000"), "-N4096");
}

TEST(TransformBuilderTest, SlotsOfTheEnvelopeScalingAndTheRemix)
{
    struct Case {
        int flags;
        std::vector<std::pair<char const*, char const*>> slots;
    };
    // Traced: with 0x602 the envelope options take slots 0 to 3. 0x612 adds "-vu_errlev" and
    // "-vu_remix" after them as slots 4 to 6. 0x1a has no envelope options, so its numbering
    // starts at 0 with "-vu_errlev".
    std::vector<Case> const cases = {
        {0x602, {{"-envf0max", "@0@"}, {"-envscal-pw", "@1@,@2@"}, {"-envwarp", "@3@"}}},
        {0x612,
         {{"-envf0max", "@0@"}, {"-envscal-pw", "@1@,@2@"}, {"-envwarp", "@3@"}, {"-vu_errlev", "@4@"},
          {"-vu_remix", "@5@,@6@"}}},
        {0x1a, {{"-vu_errlev", "@0@"}, {"-vu_remix", "@1@,@2@"}, {"-td_ampfac", "@3@"}, {"-td_relaxto", "@5@"}}},
    };
    for (Case const& c : cases) {
        Settings s;
        s.flags = c.flags;
        TransformArgs const t = argsOf(s);
        for (auto const& [option, slot] : c.slots)
            EXPECT_EQ(after(t.argv->texts(), option), slot) << std::hex << c.flags << " " << option;
    }
    Settings s;
    s.flags = 0x612;
    TransformArgs const t = argsOf(s);
    // The record keeps slot numbers, not values: `f0Max` is 0 and `envWarp` is 3.
    // `sinNoiseRemixSlots[0]` is the first remix slot (5) and `[2]` is the "-vu_errlev" slot (4).
    EXPECT_EQ(t.envelope.f0Max, 0);
    EXPECT_EQ(t.envelope.envWarp, 3);
    EXPECT_EQ(t.sinNoiseRemixSlots[0], 5);
    EXPECT_EQ(t.sinNoiseRemixSlots[2], 4);
    EXPECT_EQ(after(t.argv->texts(), "-Afft"), "1t,2.000000");
    EXPECT_EQ(after(t.argv->texts(), "-transke"), "0");
}

TEST(TransformBuilderTest, EnvelopePreservationNeedsTransposition)
{
    Settings s;
    s.flags = 0x80;
    // Flag word 0x80 alone writes the window but no "-Afft", envelope or "-trans" options.
    Texts const texts = argsOf(s).argv->texts();
    EXPECT_TRUE(has(texts, "-M1024") && !has(texts, "-Afft") && !has(texts, "-envf0max") && !has(texts, "-trans"));
    s.flags = 0x882;
    // With 0x882 the LPC order takes the first slot.
    EXPECT_EQ(after(argsOf(s).argv->texts(), "-lpcorder"), "@0@");
}

TEST(TransformBuilderTest, PhaseSynchronisationListAndItsLimit)
{
    Settings s;
    s.flags = 0x3;
    s.channels = 2;
    EXPECT_EQ(after(argsOf(s).argv->texts(), "-icps"), "1500,1,2");
    s.channels = 1;
    EXPECT_FALSE(has(argsOf(s).argv->texts(), "-icps"));
    s.channels = 153;
    EXPECT_TRUE(has(argsOf(s).argv->texts(), "-icps"));
    s.channels = 154;
    // `thrownText` runs the call and returns the text of the `QVXError` it throws.
    EXPECT_EQ(qvx_test::thrownText<QVXError>([&] { argsOf(s); }),
              "addICPSArg::interchannel string storage exhausted\n");
}

TEST(TransformBuilderTest, AnUnknownTranspositionModeIsRefused)
{
    Settings s;
    s.mode = 5;
    // Mode 5 is refused only while the vector carries "-transmo"; with flags 0 no "-transmo" is
    // written and the same mode passes.
    EXPECT_EQ(qvx_test::thrownText<QVXError>([&] { argsOf(s); }),
              "init_cf_transform::unknown transposition domain selection");
    s.flags = 0;
    EXPECT_FALSE(has(argsOf(s).argv->texts(), "-transmo"));
}

TEST(TransformBuilderTest, PrerollShapeAndVectorSize)
{
    Settings s;
    s.flags = 0x142;
    s.vectorSize = 0;
    TransformArgs const t = argsOf(s);
    Texts const texts = t.argv->texts();
    // With flags 0x142, the pre-roll is 10, and a vector size of 0 gives 512 output frames at
    // equal rates.
    EXPECT_EQ(t.preroll, 10);
    EXPECT_EQ(t.outputFrames, 512);
    EXPECT_EQ(after(texts, "-tr_filt"), "50");
    EXPECT_EQ(after(texts, "-shape"), "1");
    EXPECT_EQ(after(texts, "-Vuf"), "-4.000000");
    EXPECT_EQ(after(texts, "-vu_fr"), "4000.000000,12000.000000");
}

TEST(TransformBuilderTest, TheThirdOversamplingValueIsCappedAt64)
{
    OSControlParams const os{60.0, 60.0, 80.0};
    TransformRecords const r = transformRecords(1, 1024, 0, 44100, 44100, 1200, os, 64, 0x2, TRANSPOSE_TIME);
    TransformArgs const t = transformArgs(r.basic, r.os, r.transposePtr, nullptr, nullptr, nullptr, 64, false);
    // The first two values stay at 60, while 80 is capped to 64; null records for detection, VUF
    // and envelope are accepted.
    EXPECT_EQ(after(t.argv->texts(), "-oversamp"), "60.000000/60.000000,,64.000000");
}

TEST(TransformBuilderTest, AnotherOutputRateMakesAResamplingStage)
{
    OSControlParams const os{4.0, 4.0, 16.0 / 3.0};
    TransformRecords const r = transformRecords(1, 1024, 0, 44100, 22050, 1200, os, 0, 0x2, TRANSPOSE_TIME);
    TransformArgs const t = transformArgs(r.basic, r.os, r.transposePtr, nullptr, nullptr, nullptr, 0, false);
    // Halving the output rate gives a pre-stage hop of 128, and with a vector size of 0 the output
    // frames come out as 256 instead of the 512 seen at equal rates.
    EXPECT_EQ(t.preStageHop, 128);
    EXPECT_EQ(t.processingRate, 22050);
    EXPECT_EQ(t.outputFrames, 256);
    EXPECT_TRUE(has(t.argv->texts(), "-R22050"));
}

// The vectors the builders write are accepted by the option parser and the parameter check.
TEST(TransformBuilderTest, VectorsPassTheParserAndTheCheck)
{
    // Each test that parses has its own static, so the catalogue load may run once for each of
    // them.
    static bool const once = (qvx_test::loadBuiltCatalogue(), set_quiet(), true);
    (void)once;
    // A fresh `Globals` for each flag word keeps settings from carrying over; `leccmd` returns
    // false on success, and anything either call throws is reported together with its flag word.
    for (int flags : {0x2, 0x4, 0x42, 0x86, 0x612, 0x1e, 0x3e, 0xa82, 0x143}) {
        Settings s;
        s.flags = flags;
        s.channels = 2;
        TransformArgs const t = argsOf(s);
        Globals g(0, nullptr);
        try {
            EXPECT_FALSE(leccmd(t.argv->argc(), t.argv->argv(), &g, false));
            checkpar(&g);
        } catch (std::exception const& e) {
            ADD_FAILURE() << std::hex << flags << ": " << e.what();
        }
    }
}

// The fields that the transient group and the shape-preserving group give once parsed.
TEST(TransformBuilderTest, TransientAndShapeGroupsGiveTheirSettings)
{
    static bool const once = (qvx_test::loadBuiltCatalogue(), set_quiet(), true);
    (void)once;
    // The parsed `Globals` is returned on the heap, and each group's fields are then read from it.
    auto parsed = [](int flags) {
        Settings s;
        s.flags = flags;
        TransformArgs const t = argsOf(s);
        auto g = std::make_unique<Globals>(0, nullptr);
        EXPECT_FALSE(leccmd(t.argv->argc(), t.argv->argv(), g.get(), false)) << std::hex << flags;
        checkpar(g.get());
        return g;
    };

    // With flag word 0x4 the transient fields take these values; the two level fields are kept as
    // texts.
    auto const transients = parsed(0x4);
    ParametresAnalyseur const& a = transients->analyseur[0];
    EXPECT_TRUE(a.keepPhase);
    EXPECT_TRUE(a.tdNoSync);
    EXPECT_FLOAT_EQ(a.tdHoff, 0.4f);
    EXPECT_FLOAT_EQ(a.tdThreshFactor, 1.4f);
    EXPECT_FLOAT_EQ(a.tdGaussThreshold, 2.5f);
    EXPECT_EQ(a.tdMinRelLevel, "0.000000");
    EXPECT_EQ(a.tdMinAmpLevel, "0.000000");
    EXPECT_EQ(a.tdBandLow, 0.0f);
    EXPECT_EQ(a.tdBandHigh, -1.0f);
    EXPECT_EQ(a.tdBandEntries, 10.0f);
    EXPECT_EQ(a.tdAlgorithm, 5);
    EXPECT_EQ(a.tdEvalStrength, 1);
    EXPECT_EQ(a.tdHistTime, -1.0f);
    EXPECT_EQ(a.tdEvalExponent, 2.0f);
    EXPECT_EQ(a.tdDurationFactor, 1.0f);
    EXPECT_EQ(a.harmPartials, 0);
    EXPECT_FLOAT_EQ(a.harmBandwidthFactor, 1.5f);
    EXPECT_EQ(a.harmThreshFactor, -1.0f);
    EXPECT_EQ(a.harmCoverCriterion, 1);
    EXPECT_FLOAT_EQ(a.harmCoverLimit, 0.9f);
    EXPECT_EQ(a.harmIntegration, 0.0f);

    // With flag word 0x42 the shape fields are set to overlap mode 1, and the VUF text is kept as
    // written.
    auto const shape = parsed(0x42);
    ParametresAnalyseur const& b = shape->analyseur[0];
    EXPECT_EQ(b.transpositionFilter, 50.0f);
    EXPECT_EQ(shape->parametres.shapeInvariance, 1);
    EXPECT_EQ(shape->parametres.shapeOverlapMode, 1);
    EXPECT_EQ(shape->canal[0].vufText, "-4.000000");
    EXPECT_EQ(b.vuBandCount, 6.0f);
    EXPECT_FLOAT_EQ(b.vuRatioThreshold, 0.3f);
    EXPECT_EQ(b.vuRthFreqLow, 4000.0f);
    EXPECT_EQ(b.vuRthFreqHigh, 12000.0f);
    EXPECT_EQ(b.vuFactor, 1.0f);
}

TEST(TransformBuilderTest, CrossSynthesisAndResamplingVectors)
{
    // Traced: "-m2048" is followed by "-N4096", "-P1" by "-cross_ps 0.500000", and the exponent is
    // slot 5.
    Texts const cross = crossArgs(2, 1024, 2048, 1, 44100, 4.0, 1, 0.5, 1, 0.5, 2, 0.7, 0x3)->texts();
    EXPECT_EQ(after(cross, "-m2048"), "-N4096");
    EXPECT_EQ(after(cross, "-P1"), "-cross_ps");
    EXPECT_EQ(after(cross, "-cross_ps"), "0.500000");
    EXPECT_EQ(after(cross, "-cross_exp"), "@5@");
    EXPECT_EQ(cross.back(), "--");
}

// The older overload writes its vector straight from the flag word, in its own order.
TransformArgs flagWordArgs(int flags, ICPSParams const& icps = {1, {}}, int outputRate = 44100)
{
    // Apart from the flag word, only the ICPS list and the output rate vary; the rest matches
    // `argsOf`.
    OSControlParams const os{4.0, 4.0, 4.0 * (4.0 / 3.0)};
    return flagWordTransformArgs(icps, 1024, 0, 44100, outputRate, 1200.0, os, 64, flags, TRANSPOSE_TIME);
}

TEST(TransformBuilderTest, TheFlagWordOverloadsVector)
{
    TransformArgs const plain = flagWordArgs(0x2);
    // The same defaults in another order: "-resS" is written as "50", and "-D1" appears only once.
    EXPECT_EQ(plain.argv->texts(),
              (Texts{"qvx", "-A", "-resS", "50", "-Z", "-Imem", "-nmt", "-quiet", "-numC", "1", "-oversamp",
                     "4.000000/4.000000,,5.333333", "-synsub", "4", "-M1024", "-N1024", "-P0", "-D1", "-R44100",
                     "-resM", "1200.000000", "-trans", "0", "-transmo", "0", "--"}));
    EXPECT_EQ(plain.outputFrames, 64);
    EXPECT_EQ(plain.preroll, 0);
    EXPECT_EQ(plain.argv->slotsUsed(), 0);

    // Every group: the slots are numbered in the order the options come.
    TransformArgs const all = flagWordArgs(0x7ff, {2, {1, 2}}, 22050);
    // 0x7ff with a two-channel list and a 22050 output writes every group. "-R44100" is followed
    // by "-H22050", and the slots run 0 to 9.
    Texts const texts = all.argv->texts();
    std::vector<std::pair<char const*, char const*>> const entries = {
        {"-Afft", "1t"},         {"-envf0max", "@0@"},    {"-envp", "1"},           {"-P1", "-D1"},
        {"-icps", "1500,1,2"},   {"-R44100", "-H22050"},  {"-transke", "0"},        {"-envmo", "513"},
        {"-shape", "1"},         {"-Vuf", "-4"},          {"-tr_filt", "50"},       {"-vu_remix", "@1@,@2@"},
        {"-vu_res", "1"},        {"-vu_errlev", "@3@"},   {"-td_ampfac", "@4@"},    {"-td_relaxto", "@6@"},
        {"-envscal-pw", "@7@,@8@"}, {"-envwarp", "@9@"}};
    for (auto const& [option, value] : entries)
        EXPECT_EQ(after(texts, option), value) << option;
    EXPECT_EQ(all.preroll, 10);
    EXPECT_EQ(all.envelope.f0Max, 0);
    // The records point into that numbering: errlev slot 3, `transientRemixSlots[1]` slot 5, warp
    // slot 9.
    EXPECT_EQ(all.sinNoiseRemixSlots[2], 3);
    EXPECT_EQ(all.transientRemixSlots[1], 5);
    EXPECT_EQ(all.envelope.envWarp, 9);
    EXPECT_EQ(texts.back(), "--");

    // Here 0x882 writes "-Afft 20", and 0x4 puts "-P1" right after "-N1024"; flag word 0x2 writes
    // no "-icps" even with a two-channel list.
    EXPECT_EQ(after(flagWordArgs(0x882).argv->texts(), "-Afft"), "20");
    EXPECT_EQ(after(flagWordArgs(0x882).argv->texts(), "-lpcorder"), "@0@");
    EXPECT_FALSE(has(flagWordArgs(0x80).argv->texts(), "-Afft"));
    EXPECT_FALSE(has(flagWordArgs(0x2, {2, {1, 2}}).argv->texts(), "-icps"));
    EXPECT_EQ(after(flagWordArgs(0x4).argv->texts(), "-N1024"), "-P1");
    // A 200-channel list overflows, and the text names `qvx_cf_transform`.
    ICPSParams many{200, {}};
    for (int c = 1; c <= 200; ++c)
        many.list.push_back(c);
    EXPECT_EQ(qvx_test::thrownText<QVXError>([&] { flagWordArgs(0x3, many); }),
              "qvx_cf_transform::interchannel string storage exhausted\n");
}

// Its vectors pass the parser and the check, and a handle made from one knows its slots.
TEST(TransformBuilderTest, TheFlagWordOverloadMakesARun)
{
    static bool const once = (qvx_test::loadBuiltCatalogue(), set_quiet(), true);
    (void)once;
    // Each vector here is built from a two-channel list {1, 2}.
    for (int flags : {0x2, 0x4, 0x42, 0x86, 0x612, 0x1e, 0x3e, 0xa82, 0x143}) {
        TransformArgs const t = flagWordArgs(flags, {2, {1, 2}});
        Globals g(0, nullptr);
        try {
            EXPECT_FALSE(leccmd(t.argv->argc(), t.argv->argv(), &g, false));
            checkpar(&g);
        } catch (std::exception const& e) {
            ADD_FAILURE() << std::hex << flags << ": " << e.what();
        }
    }
    OSControlParams const os{4.0, 4.0, 4.0 * (4.0 / 3.0)};
    // The handle is owned by the `unique_ptr`; flag word 0x292 gives slots 0, 1 to 3, and 5 for
    // the second envelope rescale entry.
    std::unique_ptr<QVXConfigInfo> h(
        init_cf_transform(ICPSParams{1, {}}, 1024, 0, 44100, 44100, 1200.0, os, 64, 0x292, TRANSPOSE_TIME));
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->f0MaxSlot, 0);
    EXPECT_EQ(h->sinNoiseRemixSlots[0], 1);
    EXPECT_EQ(h->sinNoiseRemixSlots[2], 3);
    EXPECT_EQ(h->envRescaleSlots[1], 5);
    std::vector<float> const silence(64, 0.0f);
    // One 64-frame block of silence goes through the handle with a non-negative result.
    EXPECT_GE(h->process(silence.data(), 64), 0);
}

} // namespace

