/*
 * Appends option groups to an ArgVector. The groups cover transient detection, envelope,
 * voiced/unvoiced, inter-channel, window and oversampling options. Values are written as "%f" or
 * "%d" texts after their option. Only the envelope group hands out real-time slots, returning
 * their numbers through an EnvelopeSlots record.
 */
#include "api/OptionGroups.h"

#include <algorithm>
#include <string>

#include "api/TransformBuilder.h"
#include "grelm/QVXError.h"

namespace qvx_2_99_94 {

namespace {

void addValue(ArgVector& argv, char const* option, double value)
{
    argv.add(option);
    argv.addf("%f", value);
}

void addInteger(ArgVector& argv, char const* option, int value)
{
    argv.add(option);
    argv.addf("%d", value);
}

// The parser refuses a third "-oversamp" value above 64; an object may ask for more.
constexpr double kMaxSynSkip = 64.0;

void addPair(ArgVector& argv, char const* option, double const (&values)[2])
{
    argv.add(option);
    argv.addf("%f,%f", values[0], values[1]);
}

} // namespace

void addTransientArgs(TransDetectParams const& p, ArgVector& argv)
{
    if (p.nosync)
        argv.add("-td_nosync");
    addValue(argv, "-td_hoff", p.hoff);
    addValue(argv, "-td_thresh", p.thresh);
    addValue(argv, "-td_G", p.G);
    addValue(argv, "-td_minren", p.minren);
    addValue(argv, "-td_minoff", p.minoff);
    addPair(argv, "-td_band", p.band);
    addValue(argv, "-td_nument", p.nument);
    addValue(argv, "-td_mina", p.mina);
    addInteger(argv, "-td_int", p.int_);
    addInteger(argv, "-td_evstre", p.evstre);
    addValue(argv, "-td_his", p.his);
    addValue(argv, "-td_evexp", p.evexp);
    addValue(argv, "-td_durfac", p.durfac);
    argv.add("-td_harmbd");
    double const* h = p.harmbdValues;
    argv.addf("%d,%f,%f,%f,%f,%f", p.harmbdMode, h[0], h[1], h[2], h[3], h[4]);
}

void addEnvelopeArgs(MA_EnvelopeParams const& p, MeanEnv_Mode_E mode, bool trueEnvelope, ArgVector& argv,
                     EnvelopeSlots& slots)
{
    // The record is reset first, so slots of options not added keep their default value.
    slots = EnvelopeSlots{};
    // A true envelope gets an "-envf0max" slot plus "-envmo"; otherwise the group gets an
    // "-lpcorder" slot.
    if (trueEnvelope) {
        argv.add("-envf0max");
        slots.f0Max = argv.addSlot();
        addInteger(argv, "-envmo", p.envmo);
    } else {
        argv.add("-lpcorder");
        slots.lpcOrder = argv.addSlot();
    }
    if (p.envp) {
        argv.add("-envp");
        argv.add("1");
    }
    if (p.envscal) {
        static char const* const options[] = {"-envscal-pw", "-envscal-en", "-envscal-ml"};
        // Modes outside 0 to 2 fall back to the first option; for example, mode 7 gives
        // "-envscal-pw". The rescale pair and the warp slot exist only with envscal.
        argv.add(options[mode >= 0 && mode <= 2 ? mode : 0]);
        argv.addSlotPair(slots.envScale[0], slots.envScale[1]);
        argv.add("-envwarp");
        slots.envWarp = argv.addSlot();
    }
    if (p.envrd) {
        argv.add("-envrd");
        slots.rd = argv.addSlot();
    }
    // Also adds "-envp 1", even when p.envp already added it.
    if (p.envglmrk) {
        argv.add("-envglmrk");
        argv.add("1");
        argv.add("-envp");
        argv.add("1");
    }
}

void addVufArgs(VufParams const& p, ArgVector& argv)
{
    // "-Vuf" is written only for a negative value.
    if (p.vuf < 0)
        addValue(argv, "-Vuf", p.vuf);
    addValue(argv, "-vu_nument", p.nument);
    addValue(argv, "-vu_rth", p.rth);
    addPair(argv, "-vu_fr", p.fr);
    addValue(argv, "-vu_fac", p.fac);
}

void addICPSArg(ICPSParams const& p, ArgVector& argv, unsigned capacity, char const* overflowText)
{
    if (p.list.empty() || p.channels <= 1)
        return;
    std::string text = "1500";
    for (int channel : p.list) {
        std::string const entry = "," + std::to_string(channel);
        // Checked before each entry. Starting from "1500", the text plus the next entry plus one
        // character must fit in capacity, or the call throws and adds nothing.
        if (text.size() + entry.size() + 1 > capacity)
            throw QVXError(overflowText, nullptr, EXC_GENERAL, 48);
        text += entry;
    }
    argv.add("-icps");
    argv.addf("%s", text.c_str());
}

void addWindowArgs(int windowSize, int fftOver, ArgVector& argv)
{
    argv.addf("-M%d", windowSize);
    argv.addf("-N%d", fftSizeFor(windowSize, fftOver));
}

void addOversamplingArgs(OSControlParams const& os, ArgVector& argv)
{
    argv.add("-oversamp");
    // synSkip is capped at 64 before formatting; the analysis and synthesis values are written
    // unchanged.
    argv.addf("%f/%f,,%f", os.anaOversampling, os.synOversampling, std::min(os.synSkip, kMaxSynSkip));
}

} // namespace qvx_2_99_94
