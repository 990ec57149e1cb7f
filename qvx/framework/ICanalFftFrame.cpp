/*
 * Copies the caller's whole FFT frame for this channel into an output frame that holds every
 * representation. Before copying, it checks the frame's kind and the sizes of its members against
 * the track's FFT size. The factory also reads the channel's voiced/unvoiced file when one is
 * named.
 */
#include <memory>
#include <string>

#include "framework/CodeE.h"
#include "framework/FftFrame.h"
#include "framework/Globals.h"
#include "framework/ICanalSpecData.h"
#include "framework/InputChannelSetup.h"
#include "grelm/LangMessages.h"
#include "grelm/QVXError.h"

namespace {

// Takes whole FFT frames (every representation at once) from the caller.
class ICanalFftFrame : public ICanalSpecData {
public:
    ICanalFftFrame(Globals* g, int channel, int track, ParametresCanal* pc)
        : ICanalSpecData(g, channel, track, pc, 6, eMULTI_REP)
    {
        mName = "spectral data memory input module";
        mOutput = new FftFrame(frameSize(), DataFrame::Allocator());
        mOutput->mWriter = this;
        mOutput->mCode = eMULTI_REP;
        mOutput->mSampleRate = mSampleRate;
    }

    void copyFrame() override
    {
        // Reads the channel's slot in the first group only; run calls this only when that slot
        // holds a frame.
        DataFrame* frame = mGlobals->inputFrames[mTrack][mChannel];
        if (!frame)
            throw qvx_2_99_94::InternalError("ICanalFftFrame::copyFrame input pointer is zero", -1);
        // The kind is checked before the frame is cast to FftFrame below.
        if (frame->mFrameKind != 2) {
            std::string text;
            CreateMessageString(text, "ICanalFftFrame::copyFrame input pointer with frame tag not supported %d\n",
                                frame->mFrameKind);
            throw qvx_2_99_94::InternalError(text, -1);
        }
        auto const& spectrum = static_cast<FftFrame const&>(*frame);
        // For an FFT size of 1024, the expected sizes are 512 complex values, 1026 amplitude/phase
        // values and 513 frequencies.
        int const N = frameSize() - 2;
        checkSize("mCplx", spectrum.mCplx.size(), N / 2);
        checkSize("mAmpPha", spectrum.mAmpPha.size(), N + 2);
        checkSize("mFreq", spectrum.mFreq.size(), N / 2 + 1);
        mOutput->assignTo(spectrum);
        // A fixed hop of zero or more replaces the hop that the frame brought.
        if (mGlobals->fixedHop >= 0)
            mOutput->mHop = mGlobals->fixedHop;
    }

    void print() override { ComplexMessage("\n%s\n", LookupMessage("ica-dataspec:moduletype")); }

private:
    // A member the frame holds must have the size of the track's spectra.
    static void checkSize(char const* member, int size, int expected)
    {
        // An empty member passes, so a frame may leave out a representation.
        if (size == 0 || size == expected)
            return;
        std::string text;
        CreateMessageString(text, "ICanalFftFrame::copyFrame input frame holds %d values in %s where %d are expected\n",
                            size, member, expected);
        throw qvx_2_99_94::InternalError(text, -1);
    }
};

} // namespace

Module_Canal_Base* new_canal_specdata(Globals* globals, int channel, int track, ParametresCanal* pc)
{
    auto module = std::make_unique<ICanalFftFrame>(globals, channel, track, pc);
    // If reading the file throws, the unique_ptr still deletes the module.
    if (!pc->vufText.empty())
        readVufFile(*globals, globals->vufCurves[track], pc->vufText.c_str(), channel);
    return module.release();
}
