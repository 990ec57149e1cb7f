#pragma once

// A multi-channel break-point function: channels share slot 0's curve unless
// they own one. Each curve is a pair of arrays (times, values); evaluation
// can treat zero values as gaps, for curves in which 0 means unvoiced.

#include <string>

#include "grelm/GrelmVectorDC.h"

class MBPF {
public:
    using Curve = grelm::Container::GrelmVectorDC<double>;

    MBPF() = default;
    ~MBPF() = default;

    void addChannelToMap(int channel);
    void push_back(int channel, double time, double value);
    // The value of slot's curve at t.
    double getVal(int slot, double t) const;
    // The largest value over [t0, t1] of the channel's curve, bridging zero stretches.
    double max_nz(int channel, double t0, double t1) const;
    double interpolate_max_nz(int channel, double t0, double t1) const;
    // Fills slot 0 from a number (a constant) or a break-point text file.
    void initFromFileOrConst(char const* text);

    grelm::Container::GrelmVectorDC<int> mChannelMap;
    grelm::Container::GrelmVectorDC<int> mChannelList;
    grelm::Container::GrelmVectorDC<Curve> mTimes;
    grelm::Container::GrelmVectorDC<Curve> mValues;
    std::string mMessage;
    bool mZeroAware = false;

private:
    int slotOf(int channel) const;
};
