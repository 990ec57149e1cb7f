#pragma once

#include "containers/Vector.h"
#include "memory/KvxAudioBufferImplementation.h"

#include <algorithm>
#include <cstdint>

namespace kvx {

// A multichannel view of samples: one pointer per channel, the counts, and a
// mark that lets repeated silence cost nothing. Whoever writes samples takes
// the channel through GetWritePointer, which clears the mark. No lock: the
// owner serialises access.
template <typename T>
class AudioBufferBase {
public:
    AudioBufferBase() = default;
    AudioBufferBase(AudioBufferBase const&) = delete;
    AudioBufferBase& operator=(AudioBufferBase const&) = delete;

    virtual ~AudioBufferBase()
    {
        for (auto& pointer : channels)
            pointer = nullptr;
    }

    // New channels get no memory (null); the first channels keep theirs.
    virtual void Resize(unsigned int newNumChannels, unsigned long newNumSamples)
    {
        if (newNumChannels != numChannels) {
            channels.Resize(newNumChannels);
            numChannels = newNumChannels;
        }
        numSamples = newNumSamples;
        cleared = false;
    }

    virtual void SetNumChannels(unsigned int c)
    {
        if (c != numChannels)
            Resize(c, static_cast<unsigned long>(numSamples));
    }

    virtual void SetNumSamples(unsigned long n)
    {
        if (n != numSamples)
            Resize(numChannels, n);
    }

    virtual double GetAllocatedSizeInMB() const { return 0.0; }
    virtual bool isMemoryOwned() const = 0;

    unsigned int GetNumChannels() const noexcept { return numChannels; }
    uint64_t GetNumSamples() const noexcept { return numSamples; }
    bool IsCleared() const noexcept { return cleared; }
    T const* GetReadPointer(unsigned int channel) const noexcept { return channels[channel]; }
    T* GetWritePointer(unsigned int channel) noexcept
    {
        cleared = false;
        return channels[channel];
    }

    // Sets every sample to 0: one fill when the channels lie back to back,
    // else one per channel; nothing while the buffer is known to be silent.
    void Zero() noexcept
    {
        if (cleared)
            return;
        if (!isMemoryOwned() && numChannels >= 2 && numSamples > 0 && !channelsAreBackToBack()) {
            for (T* channel : channels)
                if (channel != nullptr)
                    std::fill_n(channel, numSamples, T(0));
        } else if (numChannels > 0 && numSamples > 0 && channels[0] != nullptr) {
            std::fill_n(channels[0], static_cast<uint64_t>(numChannels) * numSamples, T(0));
        }
        cleared = true;
    }

protected:
    bool channelsAreBackToBack() const noexcept
    {
        for (unsigned int c = 1; c < numChannels; ++c)
            if (channels[c - 1] == nullptr || channels[c] != channels[c - 1] + numSamples)
                return false;
        return true;
    }

    uint32_t numChannels = 0;
    uint64_t numSamples = 0;
    Vector<T*> channels;
    bool cleared = false;
};

// Owns its samples in one zero-initialised block, channel c starting at
// c × numSamples.
template <typename T>
class AudioBuffer : public AudioBufferBase<T> {
public:
    AudioBuffer(unsigned int c, unsigned long n)
    {
        audioBufferImplementation::ensureReasonableAllocation(c, n, sizeof(T));
        uint64_t const total = audioBufferImplementation::totalSamples(c, n, sizeof(T));
        storage.Resize(total);
        this->channels.Reserve(c);
        commit(c, n, total);
    }

    ~AudioBuffer() override = default;

    // Keeps the first values of the block in place: per-channel contents
    // survive only when the sample count is unchanged. Everything that can
    // fail is done first, so a refused resize leaves the buffer as it was.
    void Resize(unsigned int c, unsigned long n) override
    {
        if (c == this->numChannels && n == this->numSamples)
            return;
        try {
            uint64_t const total = audioBufferImplementation::totalSamples(c, n, sizeof(T));
            this->channels.Reserve(c);
            storage.Resize(total);
            if (storage.Size() != total)
                audioBufferImplementation::throwReallocationFailed(c, n);
            commit(c, n, total);
        } catch (...) {
            audioBufferImplementation::rethrowResizeFailure();
        }
    }

    double GetAllocatedSizeInMB() const override
    {
        return static_cast<double>(storage.Capacity()) * sizeof(T) / 1048576.0;
    }

    bool isMemoryOwned() const override { return true; }

private:
    // Cannot fail: the storage has its size and the pointer list its room.
    void commit(unsigned int c, unsigned long n, uint64_t total) noexcept
    {
        this->channels.Resize(c);
        for (unsigned int i = 0; i < c; ++i)
            this->channels[i] = total == 0 ? nullptr : storage.Data() + static_cast<uint64_t>(i) * n;
        this->numChannels = c;
        this->numSamples = n;
        this->cleared = false;
    }

    Vector<T> storage;
};

// Points at samples owned elsewhere (the host's signal vectors), which must
// outlive every use. The owner sets the pointers one by one.
template <typename T>
class AudioBufferReference : public AudioBufferBase<T> {
public:
    AudioBufferReference() = default;

    bool isMemoryOwned() const override { return false; }

    void SetChannelPointer(unsigned int channel, T* samples) noexcept
    {
        this->channels[channel] = samples;
        this->cleared = false;
    }
};

} // namespace kvx
