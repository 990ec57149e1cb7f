#pragma once

#include "dsp/AudioProcessorBase.h"

#include <string>
#include <vector>

namespace dsp_testing {

// A processor that shows what the block sequence did: output c receives input c
// (silence where there is none) plus c + 1, so every output channel is told
// apart and a missing input reads as exactly c + 1. Its hooks are logged.
template <typename Base>
class TestProcessor : public Base {
public:
    using Base::Base;
    using Base::isInletActive;
    using Base::isOutletConnected;
    using Base::atLeastOneOutletConnected;
    using Base::isChannelConnected;
    using Base::setNumInputs;
    using Base::setNumOutputs;
    using Base::notifyLatencyListeners;

    void Process(kvx::AudioBufferBase<float>& out, kvx::AudioBufferBase<float> const& in) override
    {
        ++numProcessed;
        lastBlockLength = out.GetNumSamples();
        for (unsigned int c = 0; c < out.GetNumChannels(); ++c) {
            float* o = out.GetWritePointer(c);
            float const* i = c < in.GetNumChannels() ? in.GetReadPointer(c) : nullptr;
            for (uint64_t s = 0; s < out.GetNumSamples(); ++s)
                o[s] = (i != nullptr ? i[s] : 0.0f) + static_cast<float>(c + 1);
        }
    }

    void SetMutedForTest(bool value) { this->setMuted(value); }
    void SetBypassedForTest(bool value) { this->setBypassed(value); }

    int numProcessed = 0;
    uint64_t lastBlockLength = 0;
    unsigned int latency = 0;
    std::vector<std::string> hooks;

protected:
    void setSamplerate(double rate) override { hooks.push_back("setSamplerate " + std::to_string(int(rate))); }
    void setMaxBlockSize(unsigned int size) override { hooks.push_back("setMaxBlockSize " + std::to_string(size)); }
    void clearState() override { hooks.push_back("clearState"); }
    unsigned int getLatencyInSamples() const override { return latency; }
};

// Channels of one host block, each in its own allocation unless asked otherwise,
// so that both the per-channel and the one-block conversions are exercised.
class HostBlock {
public:
    HostBlock(unsigned int numChannels, unsigned int numFrames, bool backToBack, double fill = 0.0)
        : frames(numFrames)
    {
        if (backToBack) {
            storage.assign(1, std::vector<double>(std::size_t(numChannels) * numFrames, fill));
            for (unsigned int c = 0; c < numChannels; ++c)
                pointers.push_back(storage[0].data() + std::size_t(c) * numFrames);
        } else {
            // A gap between channels keeps them from lying back to back by chance.
            for (unsigned int c = 0; c < numChannels; ++c)
                storage.emplace_back(numFrames + 3, fill);
            for (auto& channel : storage)
                pointers.push_back(channel.data());
        }
    }

    double** data() { return pointers.data(); }
    double const** constData() { return const_cast<double const**>(pointers.data()); }
    double* operator[](unsigned int c) { return pointers[c]; }
    unsigned int numChannels() const { return static_cast<unsigned int>(pointers.size()); }
    unsigned int numFrames() const { return frames; }

private:
    unsigned int frames;
    std::vector<std::vector<double>> storage;
    std::vector<double*> pointers;
};

} // namespace dsp_testing
