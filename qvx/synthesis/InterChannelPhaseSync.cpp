/*
 * Validates the channel list for phase sync across channels, sizes how many low bins it covers,
 * and writes aligned phases into each group member's running phases. alignChannel reads the codes,
 * differences and offsets that a frame's decoding left in PendingAlignment. It ends with
 * followAlignedBins for that member, so its locked bins track the bins just aligned.
 */
#include "synthesis/InterChannelPhaseSync.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "grelm/LangMessages.h"
#include "grelm/QVXError.h"
#include "synthesis/SynthFrame.h"

namespace {

// Scales the phase differences between channels.
constexpr float scalePd = 1.0f;

// Indices outside the code vector read as 0, like a bin with no code.
signed char codeAt(grelm::Container::GrelmVectorDC<signed char> const& codes, int n)
{
    return n >= 0 && n < codes.size() ? codes[n] : 0;
}

} // namespace

InterChannelPhaseSync::ChannelList InterChannelPhaseSync::checkedChannels(ChannelList list, double freq,
                                                                          int channelCount)
{
    if (list.empty() && freq > 0 && channelCount == 2) {
        list.resize(2);
        list[0] = 0;
        list[1] = 1;
        list.setColumn(false);
        list.setText(false);
    }
    // Entries are reported 1-based against the range 1 to channelCount; example: channelCount 2
    // and list {0, 2} reports 3.
    auto refuse = [channelCount](int entry) {
        std::string text;
        CreateMessageString(text, LookupMessage("leccmd:parameterrangei"), 1, channelCount, "-icps channel list",
                            entry + 1);
        throw qvx_2_99_94::ParameterError("leccmd::\n", text, -1);
    };
    int largest = -1;
    for (int c : list) {
        // A second "-icps" leaves negative entries: never a channel index.
        if (c < 0)
            refuse(c);
        largest = std::max(largest, c);
    }
    if (largest >= channelCount)
        refuse(largest);
    return list;
}

void InterChannelPhaseSync::setup(int fftSize, double sampleRate, int channelCount, bool analysisSynchronises)
{
    bool const off = mParams.maxFrequency <= 0 || channelCount != 2 || analysisSynchronises;
    // Example: FFT 2048, 44100 Hz and 1000 Hz give round(46.44) = 46, so 47 bins; the
    // half-spectrum cap applies to frequencies above Nyquist.
    mBins = off ? 0
                : std::min(fftSize / 2, static_cast<int>(std::nearbyint(fftSize * mParams.maxFrequency / sampleRate))) +
                      1;
    mPending.reserve(fftSize / 2 + 1);
}

void InterChannelPhaseSync::alignChannel(int a, std::span<Member const> group) const
{
    Member const& A = group[a];
    PendingAlignment const& PA = A.pending;
    for (int b = a + 1; b < static_cast<int>(group.size()); ++b) {
        Member const& B = group[b];
        PendingAlignment const& PB = B.pending;
        int const k = b - a;
        if (A.frame.mCode != 0x200 || B.frame.mCode != 0x200)
            MessageDie("syncMCPhaseDecode:: this is a bug, wrong coding for inter channel phase syncing\n");
        if (PA.codes.empty() || PB.codes.empty())
            continue;
        if (PA.offsets.empty() || PB.offsets.empty())
            MessageDie("InterChannel sync without intra channel sync is not supported\n");
        // A code of +k on A's bin makes it take member a + k's phase plus their measured
        // difference; -k on B's bin makes B take A's.
        for (int n = 0; n < PA.codes.size(); ++n) {
            // The second direction reads the phase the first one just set.
            if (PA.codes[n] == k)
                A.runningPhase[n] =
                    SynthFrame::wrap((PA.differences[n] - PB.differences[n]) * scalePd + B.runningPhase[n]);
            if (codeAt(PB.codes, n) == -k)
                B.runningPhase[n] =
                    SynthFrame::wrap((PB.differences[n] - PA.differences[n]) * scalePd + A.runningPhase[n]);
        }
    }
    // Only member a's locked bins follow here, after all its pairs are set.
    followAlignedBins(PA, A.runningPhase);
}

void InterChannelPhaseSync::followAlignedBins(PendingAlignment const& pending, FloatVector& phase)
{
    auto const& codes = pending.codes;
    auto const& offsets = pending.offsets;
    int const L = codes.size();
    // Ascending order: a bin locked to a lower bin sees that bin's phase as this loop already
    // updated it.
    for (int i = 0; i < L && i < offsets.size(); ++i) {
        int const e = offsets[i];
        if (e != 0 && codeAt(codes, i + e) != 0)
            phase[i] = SynthFrame::wrap(pending.differences[i] + phase[i + e]);
    }
    // Past the coded bins, only the run of bins whose offsets point downward follows; the first
    // offset of 0 or more ends it.
    for (int j = L; j < offsets.size() && offsets[j] < 0; ++j) {
        int const r = j + offsets[j];
        if (codeAt(codes, r) != 0)
            phase[j] = SynthFrame::wrap(pending.differences[j] + phase[r]);
    }
}
