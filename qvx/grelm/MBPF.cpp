/*
 * Keeps one piecewise-linear curve per slot and maps channels to slots, with any channel outside
 * the map reading slot 0. push_back appends breakpoints in time order. getVal interpolates one
 * slot and holds the end values outside its range. max_nz and interpolate_max_nz give a curve's
 * peak over an interval, bridging zero stretches.
 */
#include "grelm/MBPF.h"

#include <cmath>
#include <cstdlib>

#include "grelm/LangMessages.h"
#include "grelm/ParamFiles.h"
#include "grelm/QVXError.h"

namespace {

constexpr double kTiny = 2.220446049250313e-16;

} // namespace

int MBPF::slotOf(int channel) const
{
    return channel >= 0 && channel < mChannelMap.size() ? mChannelMap[channel] : 0;
}

void MBPF::addChannelToMap(int channel)
{
    // New map entries are 0, and a channel absent from mChannelList also maps to slot 0; a channel
    // listed at index 1 maps to slot 1.
    if (mChannelMap.size() < channel + 1)
        mChannelMap.resize(channel + 1, 0);
    int slot = 0;
    for (int i = 0; i < mChannelList.size(); ++i)
        if (mChannelList[i] == channel) {
            slot = i;
            break;
        }
    mChannelMap[channel] = slot;
}

void MBPF::push_back(int channel, double time, double value)
{
    int const slot = slotOf(channel);
    Curve& times = mTimes[slot];
    // Times must not decrease; an equal time is accepted and makes a step.
    if (times.size() > 0 && time < times.back()) {
        CreateMessageString(mMessage, "MBPF:push_back:: try to add a breakpoint at x=%f before the end x=%f\n", time,
                            times.back());
        throw qvx_2_99_94::InternalError(mMessage, -1);
    }
    int const n = times.size();
    times.resize(n + 1, time);
    mValues[slot].resize(n + 1, value);
}

double MBPF::getVal(int slot, double t) const
{
    Curve const& x = mTimes[slot];
    Curve const& y = mValues[slot];
    int const n = x.size();
    if (n == 1 || t <= x[0])
        return y[0];
    if (t >= x[n - 1])
        return y[n - 1];
    int lo, hi;
    // Fast path for the last segment. Otherwise the binary search keeps x[lo] < t <= x[hi] until
    // the two indices are adjacent.
    if (x[n - 2] <= t) {
        lo = n - 2;
        hi = n - 1;
    } else {
        lo = 0;
        hi = n - 1;
        while (hi - lo > 1) {
            int const mid = (lo + hi) / 2;
            if (x[mid] < t)
                lo = mid;
            else
                hi = mid;
        }
    }
    double const span = x[hi] - x[lo];
    // Example: x = 0, 10 and y = 5, 0 give 5 at t = 1 but 0 at t = 3, because the non-zero end
    // holds only over the nearest fifth of the span.
    if (mZeroAware && (y[lo] == 0.0 || y[hi] == 0.0)) {
        if (y[lo] == 0.0 && y[hi] == 0.0)
            return 0.0;
        if (y[hi] == 0.0)
            return t - x[lo] < 0.2 * span ? y[lo] : 0.0;
        return x[hi] - t < 0.2 * span ? y[hi] : 0.0;
    }
    if (span > kTiny)
        return ((x[hi] - t) * y[lo] + (t - x[lo]) * y[hi]) / span;
    return y[lo];
}

double MBPF::max_nz(int channel, double t0, double t1) const
{
    int const slot = slotOf(channel);
    Curve const& x = mTimes[slot];
    Curve const& y = mValues[slot];
    double m = std::max({-1.7976931348623157e308, getVal(slot, t0), getVal(slot, t1)});
    for (int i = 0; i < x.size() && x[i] <= t1; ++i)
        if (x[i] > t0)
            m = std::max(m, y[i]);
    // A peak that is not positive, as over an all-zero stretch, falls back to the bridged
    // estimate.
    return m > 0.0 ? m : interpolate_max_nz(channel, t0, t1);
}

double MBPF::interpolate_max_nz(int channel, double t0, double t1) const
{
    int const slot = slotOf(channel);
    Curve const& x = mTimes[slot];
    Curve const& y = mValues[slot];
    int const n = x.size();

    double r = 0.0, e = 0.0;
    int i = -1;
    while (i + 1 < n && x[i + 1] < t0)
        ++i;
    if (i >= 0) {
        while (i > 0 && (y[i] == 0.0 || std::isnan(y[i])))
            --i;
        r = y[i];
        e = r > 0.0 ? x[i] : 0.0;
    }
    double h = 0.0, l = 0.0;
    for (int k = 0; k < n; ++k)
        if (x[k] > t1 && y[k] > 0.0) {
            h = x[k];
            l = y[k];
            break;
        }
    if (r <= 0.0)
        return l > 0.0 ? l : 0.0;
    if (l <= 0.0 || h - e <= kTiny)
        return r;
    // Interpolates from the last non-zero point before t0 to the first positive one after t1. It
    // reads at t1 when the curve rises and at t0 when it falls: e = 0, r = 100, h = 10, l = 200
    // over [4, 6] give 160.
    double const at = l > r ? t1 : t0;
    return r + (l - r) * (at - e) / (h - e);
}

void MBPF::initFromFileOrConst(char const* text)
{
    int const slot = mChannelList.size();
    mChannelList.resize(slot + 1, 0);
    mTimes.resize(mChannelList.size());
    mValues.resize(mChannelList.size());

    char* end = nullptr;
    double const number = std::strtod(text, &end);
    // Only a text that is wholly a number becomes a constant: "0.5" does, while "0.5s" is read as
    // a file name.
    if (end != text && *end == '\0') {
        mTimes[0].resize(1, 0.0);
        mValues[0].resize(1, number);
        return;
    }
    double const last = mTimes[0].size() > 0 ? mTimes[0].back() : -HUGE_VAL;
    // Points from the file go straight into slot 0, without push_back's order check.
    readBreakPointText(text, last, [this](double t, double v) {
        int const n = mTimes[0].size();
        mTimes[0].resize(n + 1, t);
        mValues[0].resize(n + 1, v);
    });
    if (mTimes.size() == 0 || mTimes[0].size() == 0)
        MessageDie("\n*** ERROR: %s\n", LookupMessage("brkpf:fileempty"));
}
