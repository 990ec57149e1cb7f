// The older transformation builder: the vector written straight from the
// flag word, without the parameter records, in its own order of options.

#include "api/OptionGroups.h"
#include "api/TransformBuilder.h"

namespace qvx_2_99_94 {

namespace {

constexpr unsigned kIcpsCapacity = 512;
constexpr char kIcpsOverflow[] = "qvx_cf_transform::interchannel string storage exhausted\n";

} // namespace

// Each tested bit of flags adds options. Slots are numbered in the order their options are
// written, and the numbers are kept in t for recording on the handle.
TransformArgs flagWordTransformArgs(ICPSParams const& icps, int windowSize, int fftOver, int inputRate,
                                    int outputRate, double maxTransposition, OSControlParams const& os,
                                    int vectorSize, int flags, Transposition_Mode_E mode)
{
    TransformArgs t;
    ArgVector& a = *t.argv;
    t.processingRate = inputRate;
    bool const transposition = (flags & 0x2) != 0;
    // Envelope analysis runs when bit 0x200 is set, or when 0x80 is set together with
    // transposition (0x2): 0x82 selects it, while 0x80 alone gives "-A".
    bool const envelope = (flags & 0x200) || ((flags & 0x80) && transposition);
    a.add("qvx");
    if (envelope) {
        a.add("-Afft");
        // Bit 0x800 picks "20" with an LPC-order slot instead of "1t" with an f0-max slot.
        if (flags & 0x800) {
            a.add("20");
            a.add("-lpcorder");
            t.envelope.lpcOrder = a.addSlot();
        } else {
            a.add("1t");
            a.add("-envf0max");
            t.envelope.f0Max = a.addSlot();
        }
        if (flags & 0x400) {
            a.add("-envp");
            a.add("1");
        }
    } else {
        a.add("-A");
    }
    for (char const* text : {"-resS", "50", "-Z", "-Imem", "-nmt", "-quiet", "-numC"})
        a.add(text);
    a.addf("%d", icps.channels);
    addOversamplingArgs(os, a);
    a.add("-synsub");
    a.add("4");
    addWindowArgs(windowSize, fftOver, a);
    // Writes "-P1" when 0x4 or 0x8 is set, and "-P0" otherwise.
    a.addf("-P%1d", (flags & 0xc) ? 1 : 0);
    a.add("-D1");
    // The channel list is added only with bit 0x1, with this file's capacity and overflow text.
    if (flags & 0x1)
        addICPSArg(icps, a, kIcpsCapacity, kIcpsOverflow);
    a.addf("-R%d", inputRate);
    // "-H" is written only for a positive output rate that differs from the input rate.
    if (outputRate > 0 && outputRate != inputRate)
        a.addf("-H%d", outputRate);
    if (transposition) {
        a.add("-resM");
        a.addf("%f", maxTransposition);
        a.add("-trans");
        a.add("0");
        if (flags & 0x80) {
            for (char const* text : {"-transke", "0", "-envmo", "513"})
                a.add(text);
        }
        a.add("-transmo");
        a.addf("%d", static_cast<int>(mode));
    }
    if (flags & 0x40) {
        for (char const* text : {"-shape", "1", "-Vuf", "-4", "-tr_filt", "50", "-sh_ovmod", "1"})
            a.add(text);
    }
    if (flags & 0x10) {
        a.add("-vu_remix");
        a.addSlotPair(t.sinNoiseRemixSlots[0], t.sinNoiseRemixSlots[1]);
        if (flags & 0x20) {
            a.add("-vu_res");
            a.add("1");
        }
    }
    // 0x50 tests both 0x10 and 0x40, so the error-level slot follows either the remix options or
    // the shape options.
    if (flags & 0x50) {
        a.add("-vu_errlev");
        t.sinNoiseRemixSlots[2] = a.addSlot();
    }
    // The three options each get a slot, stored in transientRemixSlots in this order.
    if (flags & 0x8) {
        int k = 0;
        for (char const* option : {"-td_ampfac", "-td_relax", "-td_relaxto"}) {
            a.add(option);
            t.transientRemixSlots[k++] = a.addSlot();
        }
    }
    if (flags & 0x200) {
        a.add("-envscal-pw");
        a.addSlotPair(t.envelope.envScale[0], t.envelope.envScale[1]);
        a.add("-envwarp");
        t.envelope.envWarp = a.addSlot();
    }
    a.add("--");
    t.outputFrames = vectorSize;
    // Bit 0x100 sets a preroll of 10.
    t.preroll = (flags & 0x100) ? 10 : 0;
    return t;
}

QVXConfigInfo* init_cf_transform(ICPSParams const& icps, int windowSize, int fftOver, int inputRate, int outputRate,
                                 double maxTransposition, OSControlParams const& os, int vectorSize, int flags,
                                 Transposition_Mode_E mode)
{
    TransformArgs t = flagWordTransformArgs(icps, windowSize, fftOver, inputRate, outputRate, maxTransposition, os,
                                            vectorSize, flags, mode);
    // Slots are recorded only on a handle that was created; a null handle is returned as it is.
    QVXConfigInfo* handle = makeHandle(std::move(t.argv), t.outputFrames, t.preroll, QVXConfigInfo::kSound);
    if (handle)
        recordTransformSlots(*handle, t);
    return handle;
}

} // namespace qvx_2_99_94
