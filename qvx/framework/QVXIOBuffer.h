#pragma once

// Carries the synthesised sound from the graph to the caller: a growing
// queue of fixed-size blocks, each the interleaved samples of a number of
// frames. Channels are written separately and may run at different speeds;
// the reader only sees frames that every channel has completed. Blocks read
// past go to a free list that the writer reuses, so a running buffer does
// not allocate.
//
// Positions are 64-bit: a 32-bit count overflows after 2^31 frames (about
// 12 hours at 48 kHz), and the minimum over the channels would then offer
// frames that some channel has not written.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

#include "grelm/QVXQueue.h"
#include "grelm/QueueRoom.h"
#include "grelm/GrelmMatrix.h"
#include "grelm/GrelmVector.h"
#include "grelm/aligned_allocator.h"

namespace qvx_2_99_94 {

class QVXIOBuffer {
public:
    using Block = grelm::Container::GrelmMatrix<float, grelm::grelm_tag, grelm::options_vec_on>;
    using BlockQueue = QVXQueue<Block*>;
    using iterator = BlockQueue::iterator;
    template <class T>
    using Yield = std::conditional_t<std::is_same_v<T, double>, double, float>;

    // Stores samples unchanged.
    template <class T>
    struct identic {
        explicit identic(float v = 0) : value(v) {}
        float operator()(T x) { return static_cast<float>(x); }
        Yield<T> result() const { return value; }
        float value;
    };

    // Stores samples unchanged and keeps the largest magnitude.
    template <class T>
    struct identicGetMax {
        explicit identicGetMax(float m = 0) : maximum(m) {}
        float operator()(T x)
        {
            float const v = static_cast<float>(x);
            if (std::fabs(v) > maximum)
                maximum = std::fabs(v);
            return v;
        }
        Yield<T> result() const { return maximum; }
        float maximum;
    };

    // Stores gain x sample within [-1, 1]; keeps the largest input magnitude.
    template <class T>
    struct scaleAndLimit {
        explicit scaleAndLimit(float m = 0, float g = 1) : maximum(m), gain(g) {}
        float operator()(T x)
        {
            float const v = static_cast<float>(x);
            if (std::fabs(v) > maximum)
                maximum = std::fabs(v);
            float const scaled = gain * v;
            if (scaled > 1.0f)
                return 1.0f;
            if (scaled < -1.0f)
                return -1.0f;
            return scaled;
        }
        Yield<T> result() const { return maximum; }
        float maximum;
        float gain;
    };

    explicit QVXIOBuffer(grelm::allocator::aligned_allocator<float> const& alloc = {});
    QVXIOBuffer(QVXIOBuffer const&) = delete;
    QVXIOBuffer& operator=(QVXIOBuffer const&) = delete;
    ~QVXIOBuffer() = default;

    // Sizes an empty buffer: 1, or 0 (nothing changed) while blocks are in use.
    int initBuffers(int bufferFrames, int numChannels);
    iterator allocateBuffer();
    void allocateFreeBuffer();
    // Spare blocks until the blocks in use and the spare ones hold frames.
    void reserveFrames(std::int64_t frames);
    // Beside a writer on another thread: blocks for this many frames more
    // than reserveFrames gave, which the writer takes without a lock when
    // it runs short. Callers take turns.
    void makeRoom(std::int64_t frames);
    void fillData(int n, int channel);

    // n samples of one channel.
    template <class T, class F>
    Yield<T> storeData(T const* in, int n, int channel, F& f)
    {
        writeFrames(channel, n, [&](float* column, int k, int done) {
            for (int i = 0; i < k; ++i)
                column[static_cast<std::ptrdiff_t>(i) * mNumChannels] = f(in[done + i]);
        });
        return f.result();
    }

    // n interleaved frames on every channel at once.
    template <class T, class F>
    Yield<T> storeData(T const* in, int n, F& f)
    {
        checkSynchronous();
        int const channels = mNumChannels;
        writeFrames(0, n, [&](float* column, int k, int done) {
            T const* src = in + static_cast<std::ptrdiff_t>(done) * channels;
            if constexpr (std::is_same_v<F, identic<float>> && std::is_same_v<T, float>)
                std::memcpy(column, src, sizeof(float) * static_cast<std::size_t>(k) * channels);
            else
                for (int i = 0; i < k * channels; ++i)
                    column[i] = f(src[i]);
        });
        for (int c = 1; c < mNumChannels; ++c) {
            mWriteBlock[c] = mWriteBlock[0];
            mWriteOffset[c] = mWriteOffset[0];
            mWritePos[c] = mWritePos[0];
        }
        return f.result();
    }

    // Up to n frames, interleaved and converted; returns the frames read.
    template <class T>
    int getData(T* out, int n)
    {
        return readFrames(n, [&](float const* src, int count, int done) {
            T* dst = out + static_cast<std::ptrdiff_t>(done) * mNumChannels;
            if constexpr (std::is_same_v<T, float>)
                std::memcpy(dst, src, sizeof(float) * static_cast<std::size_t>(count));
            else
                for (int i = 0; i < count; ++i)
                    dst[i] = convert<T>(src[i]);
        });
    }

    int skipData(int n);
    void reset();

    // Frames every channel has written and the reader has not yet read.
    std::int64_t availableFrames() const;
    int bufferFrames() const { return mBufferFrames; }
    int numChannels() const { return mNumChannels; }
    std::int64_t writePosition(int channel) const { return mWritePos[channel]; }
    std::int64_t readPosition() const { return mReadPos; }
    BlockQueue const& blocks() const { return mBlocks; }

    std::vector<int> channelEnded() const;
    void setChannelEnded(int channel, int value) { mChannelEnded[channel] = value; }

private:
    template <class T>
    static T convert(float x)
    {
        if constexpr (std::is_same_v<T, int>) {
            if (x >= 1.0f)
                return 2147483647;
            if (x <= -1.0f || std::isnan(x))
                return -2147483647 - 1;
            return static_cast<int>(std::nearbyint(x * 2147483648.0f));
        } else if constexpr (std::is_same_v<T, short>) {
            if (x >= 1.0f)
                return 32767;
            if (x <= -1.0f || std::isnan(x))
                return -32767;
            return static_cast<short>(std::nearbyint(x * 32767.0f));
        } else {
            return static_cast<T>(x);
        }
    }

    // Runs put(first sample of the channel at the write offset, k, frames done) block by block.
    template <class Put>
    void writeFrames(int channel, int n, Put put);
    template <class Get>
    int readFrames(int n, Get get);
    void checkSynchronous() const;

    grelm::allocator::aligned_allocator<float> mAllocator;
    int mBufferFrames = 0;
    int mNumChannels = 0;
    BlockQueue mBlocks;
    QueueRoom<Block*> mRoom;
    std::vector<iterator> mWriteBlock;
    std::vector<std::int64_t> mWritePos;
    std::vector<int> mWriteOffset;
    iterator mReadBlock;
    grelm::Container::GrelmVector<int, grelm::grelm_tag, grelm::options_vec_on> mChannelEnded;
    std::int64_t mReadPos = 0;
    int mReadOffset = 0;
};

template <class Put>
void QVXIOBuffer::writeFrames(int channel, int n, Put put)
{
    iterator it = mWriteBlock[channel];
    int off = mWriteOffset[channel];
    std::int64_t total = mWritePos[channel];
    int remaining = n;
    int done = 0;
    while (remaining > 0) {
        int const space = it == mBlocks.end() ? -1 : mBufferFrames - off;
        int k = space < remaining ? space : remaining;
        if (k <= 0) {
            if (k == 0)
                ++it;
            if (it == mBlocks.end())
                it = allocateBuffer();
            off = 0;
            k = mBufferFrames < remaining ? mBufferFrames : remaining;
        }
        put((*it)->data() + static_cast<std::ptrdiff_t>(off) * mNumChannels + channel, k, done);
        remaining -= k;
        total += k;
        off += k;
        done += k;
    }
    if (off == mBufferFrames) {
        ++it;
        if (it == mBlocks.end())
            it = allocateBuffer();
        off = 0;
    }
    mWriteBlock[channel] = it;
    mWriteOffset[channel] = off;
    mWritePos[channel] = total;
}

template <class Get>
int QVXIOBuffer::readFrames(int n, Get get)
{
    if (mReadPos == 0)
        mReadBlock = mBlocks.begin();
    std::int64_t const available = availableFrames();
    int const k = static_cast<int>(available < n ? available : n);
    if (k <= 0)
        return 0;
    int remaining = k;
    int done = 0;
    while (remaining > 0) {
        int c = mBufferFrames - mReadOffset < remaining ? mBufferFrames - mReadOffset : remaining;
        if (c == 0) {
            mBlocks.pop_front();
            mReadBlock = mBlocks.begin();
            mReadOffset = 0;
            c = mBufferFrames < remaining ? mBufferFrames : remaining;
        }
        get((*mReadBlock)->data() + static_cast<std::ptrdiff_t>(mReadOffset) * mNumChannels, c * mNumChannels, done);
        mReadOffset += c;
        mReadPos += c;
        remaining -= c;
        done += c;
    }
    return k;
}

} // namespace qvx_2_99_94
