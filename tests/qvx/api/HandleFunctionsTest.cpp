/*
 * Drives the handle-level entries on a run built from an argument vector that reads memory. It
 * covers setters that write into the run's real-time parameter slots at indices held in
 * QVXConfigInfo, constants that wait for the next processed block, break-point curve entries,
 * envelope warp rows, output buffer levels and post-processor slot merging. It also covers the
 * plain C entries, which store a message where the underlying call throws. Each test builds its
 * own Handle, which passes the handle to deinit when it goes out of scope.
 */
#include "api/HandleFunctions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "QvxTestSupport.h"
#include "api/PlainEntries.h"
#include "api/RunInterface.h"
#include "api/TransformBuilder.h"
#include "framework/Globals.h"
#include "grelm/QVXError.h"

namespace {

using namespace qvx_2_99_94;

// Copies the last stored error message into a 4096-char buffer; it is used after refusals and to
// explain a handle that failed to build.
std::string storedText()
{
    char text[4096];
    getErrorMessage(text, sizeof text);
    return text;
}

// A handle on a resynthesis run of the given channels, with slots to set.
struct Handle {
    // Builds a run of the given channel count and kind, with a number of real-time parameter slots
    // equal to the slots argument.
    explicit Handle(char const* channels = "1", int kind = QVXConfigInfo::kSound, int slots = 8)
    {
        static bool const once = (qvx_test::loadBuiltCatalogue(), set_quiet(), true);
        (void)once;
        auto argv = std::make_unique<ArgVector>(100);
        for (char const* a : {"qvx", "-quiet", "-M1024", "-N1024", "-A", "-Z", "-Imem", "-nmt", "-numC", channels,
                              "-R44100", "--"})
            argv->add(a);
        info = makeHandle(std::move(argv), 64, 0, kind);
        // On failure info stays null, and every test asserts on info before touching the run.
        if (!info)
            return;
        // Resizing gives the setters slots 0 to slots - 1 to write into, and fills the new ones
        // with 0.0.
        run().rtParams.resize(slots, 0.0);
    }
    ~Handle() { deinit(h()); }
    QVX_handleS* h() { return info ? info->handle() : nullptr; }
    Globals& run() { return *static_cast<Globals*>(info->run); }
    double slot(int i) { return run().rtParams[i]; }

    QVXConfigInfo* info = nullptr;
};

TEST(HandleFunctionsTest, SettersWriteTheirSlots)
{
    Handle t;
    ASSERT_NE(t.info, nullptr) << storedText();
    QVXConfigInfo& i = *t.info;
    // Slots 0 to 6 are assigned by hand. The Rd slot 99 lies beyond the eight slots, and the test
    // expects slot 7 to stay 0 after the Rd and filter-rescale setters.
    i.envRescaleSlots[0] = 0;
    i.envRescaleSlots[1] = 1;
    i.sinNoiseRemixSlots[0] = 2;
    i.sinNoiseRemixSlots[1] = 3;
    i.sinNoiseRemixSlots[2] = 4;
    i.lpcOrderSlot = 5;
    i.f0MaxSlot = 6;
    i.glottisRdSlot = 99;
    set_env_rescale(t.h(), 0.5, 2.0);
    // The third value -0.2 comes out as 0.0 in slot 4, and set_noise_err(1.5) below comes out as
    // 1.0 in the same slot.
    setSNReMixVal(t.h(), 3.0, -2.0, -0.2);
    set_lpcorder(t.h(), 24);
    // The second value, 600, goes into the F0 maximum slot, and the first, 150, is kept in
    // keepEnvTransposition.
    set_transpose_ke(t.h(), 150, 600);
    set_glottis_Rd(t.h(), 1.1);
    set_filter_env_rescale(t.h(), 9, 9);
    EXPECT_EQ(t.slot(0), 0.5);
    EXPECT_EQ(t.slot(1), 2.0);
    EXPECT_EQ(t.slot(2), 3.0);
    EXPECT_EQ(t.slot(3), -2.0);
    EXPECT_EQ(t.slot(4), 0.0);
    EXPECT_EQ(t.slot(5), 24.0);
    EXPECT_EQ(t.slot(6), 600.0);
    EXPECT_EQ(t.slot(7), 0.0);
    EXPECT_EQ(i.keepEnvTransposition, 150.0);
    set_noise_err(t.h(), 1.5);
    EXPECT_EQ(t.slot(4), 1.0);
    EXPECT_FALSE(isUnderflow(t.h()));
}

TEST(HandleFunctionsTest, PendingConstantsAreAppliedOnceByTheNextBlock)
{
    Handle t;
    ASSERT_NE(t.info, nullptr) << storedText();
    BreakPointDesc& desc = t.run().breakPointDesc;
    desc.initBP(BP_DILATION, 7.0);
    // The first block applies the pending constants. The 7.0 set straight on the dilation curve is
    // replaced by 1.0, and transposition reads 0.
    EXPECT_EQ(process(t.h(), static_cast<float const*>(nullptr), 0), 0);
    EXPECT_EQ(desc[BP_DILATION](0.0, false), 1.0);
    EXPECT_EQ(desc[BP_TRANSPOSITION](0.0, false), 0.0);
    set_transpose(t.h(), 300);
    set_transpose_keepenv(t.h(), -100);
    // 300 from set_transpose and -100 from set_transpose_keepenv give 200 on the transposition
    // curve and -100 on the keep-envelope curve.
    process(t.h(), static_cast<short const*>(nullptr), 0);
    EXPECT_EQ(desc[BP_TRANSPOSITION](0.0, false), 200.0);
    EXPECT_EQ(desc[BP_TRANSPOSITION_KE](0.0, false), -100.0);
    // A curve set after the constants were applied keeps its value through the next block, so the
    // constants are applied only once.
    desc.initBP(BP_TRANSPOSITION, 5.0);
    process(t.h(), static_cast<float const*>(nullptr), 0);
    EXPECT_EQ(desc[BP_TRANSPOSITION](0.0, false), 5.0);
}

TEST(HandleFunctionsTest, BreakPointEntries)
{
    Handle t;
    ASSERT_NE(t.info, nullptr) << storedText();
    double const times[3] = {0.0, 1.0, 2.0};
    double const values[3] = {1.0, 2.0, 4.0};
    // Success returns 1, and writing a curve this way leaves no constants pending.
    EXPECT_EQ(setBPFEntries(t.h(), BP_DILATION, 0, 3, times, values), 1);
    EXPECT_FALSE(t.info->constantsPending);
    EXPECT_EQ(getBPFSize(t.h(), BP_DILATION), 3);
    double const later[1] = {5.0};
    // Writing at index 3, which is the current size, appends a fourth entry.
    EXPECT_EQ(setBPFEntries(t.h(), BP_DILATION, 3, 1, later, values), 1);
    EXPECT_EQ(getBPFSize(t.h(), BP_DILATION), 4);
    double gotTimes[2] = {};
    double gotValues[2] = {};
    EXPECT_EQ(getBPFEntries(t.h(), BP_DILATION, 2, 2, gotTimes, gotValues), 1);
    EXPECT_EQ(gotTimes[0], 2.0);
    EXPECT_EQ(gotTimes[1], 5.0);
    EXPECT_EQ(gotValues[1], 1.0);
    // A null times pointer is accepted, and only the values are filled.
    EXPECT_EQ(getBPFEntries(t.h(), BP_DILATION, 0, 1, nullptr, gotValues), 1);
    EXPECT_EQ(gotValues[0], 1.0);

    struct Refusal {
        int type;
        int first;
        int count;
    };
    // Each case is out of range in one way: type 7 or -1, a first index of 5 past the four
    // entries, or a negative first index or count. Setters and getters both return 0.
    for (Refusal const& r : {Refusal{7, 0, 1}, Refusal{-1, 0, 1}, Refusal{3, 5, 1}, Refusal{3, -1, 1},
                             Refusal{3, 0, -1}}) {
        EXPECT_EQ(setBPFEntries(t.h(), static_cast<BPTypeE>(r.type), r.first, r.count, times, values), 0);
        EXPECT_EQ(getBPFEntries(t.h(), static_cast<BPTypeE>(r.type), r.first, r.count, gotTimes, gotValues), 0);
    }
    EXPECT_EQ(getBPFEntries(t.h(), BP_DILATION, 3, 2, gotTimes, gotValues), 0);
    EXPECT_EQ(getBPFSize(t.h(), static_cast<BPTypeE>(7)), -1);

    double const backwards[2] = {3.0, 1.0};
    // Times 3.0 then 1.0 go backwards, so nothing is written and the stored message names
    // setBPFEntries.
    EXPECT_EQ(setBPFEntries(t.h(), BP_DILATION, 1, 2, backwards, values), 0);
    EXPECT_NE(storedText().find("setBPFEntries"), std::string::npos);
    double const beforeKept[1] = {0.5};
    // Time 0.5 at index 2 would fall before the kept 1.0 at index 1, so it is refused and the size
    // stays 4.
    EXPECT_EQ(setBPFEntries(t.h(), BP_DILATION, 2, 1, beforeKept, values), 0);
    EXPECT_EQ(getBPFSize(t.h(), BP_DILATION), 4);
    EXPECT_EQ(qvx_setBPFEntries(t.h(), 3, 0, 2, backwards, values), 0);
}

TEST(HandleFunctionsTest, EnvelopeWarpArrays)
{
    Handle t;
    ASSERT_NE(t.info, nullptr) << storedText();
    double const x[2] = {0.0, 22050.0};
    double const y[2] = {0.0, 11025.0};
    // Before setEnvWarpRTCtrl has made rows, setting a warp array returns -1.
    EXPECT_EQ(set_env_warp_array(t.h(), 2, x, y), -1);
    EXPECT_EQ(qvx_test::thrownText<QVXError>([&] { t.info->setEnvWarpRTCtrl(2, -1, -1, -1); }),
              "setEnvWarpRTCtrl::inconsistent init for realtime control indices.");
    // With 3 and 1 the run gets two warp rows, and slot 3 reads 1.0 once row 1 is filled.
    t.info->setEnvWarpRTCtrl(3, 1, -1, -1);
    EXPECT_EQ(t.run().envWarpArrays.count(), 2);
    EXPECT_EQ(set_env_warp_array(t.h(), 2, x, y), 0);
    EXPECT_EQ(t.slot(3), 1.0);
    // Row 1 holds the x values followed by the y values: 0, 22050, 0, 11025.
    auto const row = t.run().envWarpArrays(1);
    ASSERT_EQ(row.size(), 4);
    EXPECT_EQ(row[1], 22050.0f);
    EXPECT_EQ(row[3], 11025.0f);
    EXPECT_EQ(set_env_warp_array(t.h(), -1, x, y), -1);
    EXPECT_EQ(set_env_warp_array(t.h(), 2, nullptr, y), -1);
    // A zero count with null arrays is accepted and empties row 1.
    EXPECT_EQ(set_env_warp_array(t.h(), 0, nullptr, nullptr), 0);
    EXPECT_EQ(t.run().envWarpArrays.length(1), 0);
    EXPECT_EQ(setMEnvWarp(t.h(), 2, x, y), -1);
}

TEST(HandleFunctionsTest, LevelsOfPerChannelFramesAndPostProcessors)
{
    Handle t("2", QVXConfigInfo::kEnvelope);
    ASSERT_NE(t.info, nullptr) << storedText();
    t.run().dataOutput = true;
    for (int i = 0; i < 6; ++i)
        t.run().dataQueue.push_back(new DataFrameTagged(8));
    // Six tagged frames over two channels count as three levels, each with one frame per channel.
    EXPECT_EQ(getOBufSize(t.h()), 3);
    BufferSizes sizes;
    getOBufSizes(t.h(), sizes);
    EXPECT_EQ(sizes.envelopeFrames, 3);
    EXPECT_EQ(sizes.soundFrames, 0);
    DataFrame* frames[4] = {};
    std::vector<std::unique_ptr<DataFrameAna>> own;
    for (DataFrame*& f : frames) {
        own.push_back(std::make_unique<DataFrameAna>(8, 0, DataFrame::Allocator()));
        f = own.back().get();
    }
    // An envelope run gives nothing to the spectral reader. The envelope reader takes two levels,
    // which is four frames, leaving one of the three.
    EXPECT_EQ(getSpectralOutput(t.h(), frames, 2), 0);
    EXPECT_EQ(getEnvelopeOutput(t.h(), frames, 2), 2);
    EXPECT_EQ(getOBufSize(t.h()), 1);
    t.run().dataOutput = false;
}

TEST(HandleFunctionsTest, PostProcessorsShareSlotsAndAnswerForTheirKinds)
{
    Handle main("1", QVXConfigInfo::kPostProcessed, 2);
    Handle spectral("1", QVXConfigInfo::kSpectral, 2);
    ASSERT_NE(main.info, nullptr) << storedText();
    ASSERT_NE(spectral.info, nullptr);
    // The spectral run is detached from its info before the info is deleted. That run can then be
    // handed to main as a post-processor, and spectral's destructor passes null to deinit.
    P_handle* post = spectral.info->run;
    spectral.info->run = nullptr;
    delete spectral.info;
    spectral.info = nullptr;
    main.run().rtParams.resize(1);
    // Main's single slot holds NaN, so merging takes the post-processor's 4.0 there and appends
    // its 5.0 as slot 1.
    main.run().rtParams[0] = std::nan("");
    post->rtParams[0] = 4.0;
    post->rtParams[1] = 5.0;
    main.info->setPostProcessors(post, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(main.slot(0), 4.0);
    EXPECT_EQ(main.slot(1), 5.0);
    EXPECT_EQ(main.info->spectralIndex, 0);
    F0Info f0[1];
    EXPECT_EQ(getOutput(main.h(), f0, 1), 0);
    grelm::Container::GrelmVector<double> other;
    other.resize(1, 9.0);
    // Slot 0 now holds 4.0, so merging 9.0 into it is a conflict.
    EXPECT_EQ(qvx_test::thrownText<InternalError>([&] { main.run().mergeRtParams(other); }),
              "Quavix::InternalError::Conflict between real-time parameters settings\n");
}

TEST(HandleFunctionsTest, EnvelopeScalingBase)
{
    EXPECT_EQ(qvx_test::thrownText<QVXError>([] { getEnvScalingBase(nullptr); }),
              "getEnvScalingBaseqvx_handle supplied is not configured");
    Handle t;
    ASSERT_NE(t.info, nullptr) << storedText();
    // A fresh run gives no scaling base. Once mNumBins is set, the getter returns the address of
    // the run's equalLoudness.
    EXPECT_EQ(getEnvScalingBase(t.h()), nullptr);
    t.run().equalLoudness.mNumBins = 513;
    EXPECT_EQ(getEnvScalingBase(t.h()), &t.run().equalLoudness);
}

TEST(HandleFunctionsTest, PlainEntriesLetNoExceptionOut)
{
    qvx_deinit(nullptr);
    // Where the underlying call throws, the plain entry returns null and stores the message. Here
    // that happens for the domain selection and for exhausted interchannel string storage.
    EXPECT_EQ(qvx_init_cf_transform(1, 1024, 0, 44100, 44100, 64, 1200, 4, 0x2, 5), nullptr);
    EXPECT_EQ(storedText(), "init_cf_transform::unknown transposition domain selection");
    EXPECT_EQ(qvx_init_cf_transform(154, 1024, 0, 44100, 44100, 64, 1200, 4, 0x3, 0), nullptr);
    EXPECT_EQ(storedText(), "addICPSArg::interchannel string storage exhausted\n");
    Handle t;
    ASSERT_NE(t.info, nullptr) << storedText();
    double const times[2] = {1.0, 0.5};
    double const values[2] = {100, 200};
    // Times going from 1.0 back to 0.5 are refused with a stored MBPF message rather than an
    // escaping exception.
    qvx_setMBpF0(t.h(), 0, 2, times, values);
    EXPECT_NE(storedText().find("MBPF:push_back"), std::string::npos);
    qvx_setMBpF0(t.h(), 0, 1, times, values);
    EXPECT_EQ(qvx_getBPFEntries(t.h(), 9, 0, 1, nullptr, nullptr), 0);
    // A null buffer receives no message, and the call returns 0.
    EXPECT_EQ(qvx_getErrorMessage(nullptr, 3), 0);
}

} // namespace
