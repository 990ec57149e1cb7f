/*
 * Holds one break-point function for each parameter type and answers questions about them over the
 * time window mStartTime..mEndTime. Construction first grows every function's node pool and then
 * gives each function its single default point, so a new object holds no empty function. The
 * extreme readers seed their result with the values at both ends of the window, then fold in each
 * point inside it, and throw InternalError on an empty function. Print_Transposition_Params reads
 * those extremes for the two transposition types and prints either one value or a range.
 */
#include "grelm/BreakPointDesc.h"

#include "grelm/LangMessages.h"

namespace {

constexpr double kFarTime = 4.611686018427388e18; // 2^62

constexpr double kDefaults[BP_NUM_TYPES] = {0.0, 0.0, 0.0, 1.0, -1.0, -1.0, 512.0};

} // namespace

BreakPointDesc::BreakPointDesc(grelm::allocator::aligned_allocator<BPF::Point_t> const& alloc)
    : mTmpBPF(alloc), mTmpBPF2(alloc), mStartTime(-kFarTime), mEndTime(kFarTime),
      mBPF{BPF(alloc), BPF(alloc), BPF(alloc), BPF(alloc), BPF(alloc), BPF(alloc), BPF(alloc)}
{
    reserve(20);
    initBPdefaults();
}

BreakPointDesc::~BreakPointDesc() = default;

void BreakPointDesc::reserve(int n)
{
    // Tops up each pool with spare nodes. A function that already holds n or more nodes is left as
    // it is, and an n of zero or less adds nothing.
    for (BPF& f : mBPF)
        while (static_cast<int>(f.nodes()) < n)
            f.addFree(BPF::Point_t{-kFarTime, 0.0});
}

void BreakPointDesc::initBP(BPTypeE type, double value)
{
    BPF& f = mBPF[type];
    f.clear();
    f.push_back(0.0, value);
}

void BreakPointDesc::initBPdefaults()
{
    // Each type takes its value from kDefaults by its enum value, so that table must keep
    // BP_NUM_TYPES entries in enum order.
    for (int type = 0; type < BP_NUM_TYPES; ++type)
        initBP(static_cast<BPTypeE>(type), kDefaults[type]);
}

template <class Pick>
double BreakPointDesc::readExtreme(BPTypeE type, char const* place, Pick pick) const
{
    BPF const& f = mBPF[type];
    if (f.empty())
        throw qvx_2_99_94::InternalError(place, "called for empty BPF type", -1);
    // Seeding with the values at both window ends lets a window that lies between two points still
    // see the function's level there. Because the test below is half-open, a point at exactly
    // mEndTime counts only through that end value.
    double result = pick(f(mStartTime, true), f(mEndTime, true));
    for (BPF::Point_t const& p : f)
        if (p.time >= mStartTime && p.time < mEndTime)
            result = pick(result, p.value);
    return result;
}

double BreakPointDesc::readBPminval(BPTypeE type) const
{
    return readExtreme(type, "readBPminval(BPTypeE type)", [](double a, double b) { return std::min(a, b); });
}

double BreakPointDesc::readBPmaxval(BPTypeE type) const
{
    return readExtreme(type, "readBPmaxval(BPTypeE type)", [](double a, double b) { return std::max(a, b); });
}

double BreakPointDesc::readBPMinSegLen(BPTypeE type, double t, double rate, bool forward) const
{
    BPF const& f = mBPF[type];
    // This is a reference to the function's shared main cursor. It is passed to evaluate and then
    // used as the walk's starting point.
    BPF::const_iterator& cursor = f.mainCursor();
    double const v = f.evaluate(t, true, cursor);
    double lowest = v;
    double highest = v;
    auto take = [&](double value) {
        lowest = std::min(lowest, value);
        highest = std::max(highest, value);
    };
    // Each value met can raise highest and so lengthen the reach. With rate 2, t = 0 and a value
    // of 4 at t, points up to time 2 are read; a value of 10 met at time 1 then pushes the reach
    // to time 5.
    if (forward) {
        for (auto p = cursor; p != f.end() && t + highest / rate >= p->time; ++p)
            take(p->value);
        return lowest;
    }
    // A cursor at the end is replaced by the last point. The backward walk stops at the first
    // point at the latest.
    auto p = cursor == f.end() ? std::prev(f.end()) : cursor;
    while (t - highest / rate <= p->time) {
        take(p->value);
        if (p == f.begin())
            break;
        --p;
    }
    return lowest;
}

void Print_Transposition_Params(TranspositionModeE mode, BreakPointDesc* desc)
{
    char const* const modeText = mode == TRANSP_TIME   ? LookupMessage("analyse-fft:resampling")
                                 : mode == TRANSP_FREQ ? LookupMessage("analyse-fft:spectraldomain")
                                                       : LookupMessage("analyse-fft:automatic");
    ComplexParamMess(LookupMessage("analyse-fft:transpmode"), modeText);

    // desc must be non-null and both transposition functions must be non-empty, since the readers
    // throw InternalError otherwise.
    double const low = desc->readBPminval(BP_TRANSPOSITION);
    double const high = desc->readBPmaxval(BP_TRANSPOSITION);
    if (low != high)
        ComplexParamMess(LookupMessage("resampler:changepitch2"), low, high);
    else
        ComplexParamMess(LookupMessage("resampler:changepitch"), low);

    double const lowNc = desc->readBPminval(BP_TRANSPOSITION_NC);
    double const highNc = desc->readBPmaxval(BP_TRANSPOSITION_NC);
    if (lowNc != highNc)
        ComplexParamMess(LookupMessage("resampler:changepitch2nc"), lowNc, highNc);
    else
        ComplexParamMess(LookupMessage("resampler:changepitchnc"), lowNc);
}
