/*
 * Sizes, supplies, drains and resets the block queue whose copying is done by the writeFrames and
 * readFrames templates. initBuffers must run before any write, since it sizes the per-channel
 * write state. allocateBuffer takes a spare block first, refilling the spares from the room
 * prepared by makeRoom, and allocates a new block only when none is left. reset and readFrames
 * release blocks from the front of the queue.
 */
#include "framework/QVXIOBuffer.h"

#include <algorithm>

#include "grelm/QVXError.h"

namespace qvx_2_99_94 {

QVXIOBuffer::QVXIOBuffer(grelm::allocator::aligned_allocator<float> const& alloc)
    : mAllocator(alloc), mReadBlock(mBlocks.end())
{
}

int QVXIOBuffer::initBuffers(int bufferFrames, int numChannels)
{
    if (!mBlocks.empty())
        return 0;
    // Spare blocks of another geometry would be handed out as they are.
    if (bufferFrames != mBufferFrames || numChannels != mNumChannels)
        mBlocks.reinit();
    mBufferFrames = bufferFrames;
    mNumChannels = numChannels;
    // Every channel starts with no block (end()); its first write allocates one, and
    // allocateBuffer points every channel still waiting at that block.
    mWriteBlock.resize(numChannels, mBlocks.end());
    mWritePos.resize(numChannels, 0);
    mWriteOffset.resize(numChannels, 0);
    mChannelEnded.resize(numChannels, 0);
    mReadBlock = mBlocks.end();
    return 1;
}

QVXIOBuffer::iterator QVXIOBuffer::allocateBuffer()
{
    // When no spare block is queued, the room filled by makeRoom is handed to the queue first, so
    // the writer can use it without allocating.
    if (mBlocks.freeList.empty())
        mRoom.adoptInto(mBlocks);
    Block* block = mBlocks.take_free();
    if (!block)
        block = new Block(mNumChannels, mBufferFrames, 0.0f, mAllocator);
    iterator const it = mBlocks.insert(mBlocks.end(), block);
    // A channel that already writes into a block keeps it; only channels at end() move to the new
    // block.
    for (iterator& w : mWriteBlock)
        if (w == mBlocks.end())
            w = it;
    return it;
}

void QVXIOBuffer::allocateFreeBuffer()
{
    mBlocks.add_free(new Block(mNumChannels, mBufferFrames, 0.0f, mAllocator));
}

void QVXIOBuffer::reserveFrames(std::int64_t frames)
{
    // Example: 4 blocks in use and 1 spare at 1024 frames hold 5120 frames, so reserveFrames(6000)
    // adds one spare block.
    while (static_cast<std::int64_t>(mBlocks.count + mBlocks.freeCount) * mBufferFrames < frames)
        allocateFreeBuffer();
}

void QVXIOBuffer::makeRoom(std::int64_t frames)
{
    // Without a block size, the division below would be by zero.
    if (mBufferFrames <= 0)
        return;
    // Rounds up to whole blocks: 2500 frames at 1024 per block need (2500 + 1023) / 1024 = 3
    // blocks. Negative frames count as 0.
    auto const blocks = static_cast<std::uint64_t>((std::max<std::int64_t>(frames, 0) + mBufferFrames - 1) / mBufferFrames);
    mRoom.fillTo(blocks, [this] { return new Block(mNumChannels, mBufferFrames, 0.0f, mAllocator); });
}

void QVXIOBuffer::fillData(int n, int channel)
{
    // Writes n zero samples into one channel and advances only that channel's write position. The
    // stride is mNumChannels because samples are interleaved.
    writeFrames(channel, n, [&](float* column, int k, int) {
        for (int i = 0; i < k; ++i)
            column[static_cast<std::ptrdiff_t>(i) * mNumChannels] = 0.0f;
    });
}

void QVXIOBuffer::checkSynchronous() const
{
    // The interleaved storeData writes every channel from channel 0's position, so any channel at
    // another position throws.
    for (int c = 1; c < mNumChannels; ++c)
        if (mWritePos[c] != mWritePos[0])
            throw QVXError(
                "QVXIOBuffer::storeData cannot write store multi channel input if write positions are not synchone)",
                nullptr, EXC_GENERAL, -1);
}

int QVXIOBuffer::skipData(int n)
{
    // Advances the read position as getData does but copies nothing, so it skips at most
    // availableFrames() frames.
    return readFrames(n, [](float const*, int, int) {});
}

void QVXIOBuffer::reset()
{
    for (auto n = mBlocks.count; n > 0; --n)
        mBlocks.pop_front();
    std::fill(mChannelEnded.begin(), mChannelEnded.end(), 0);
    std::fill(mWritePos.begin(), mWritePos.end(), 0);
    std::fill(mWriteOffset.begin(), mWriteOffset.end(), 0);
    // Iterators go back to end(), so the next write allocates a block and the next read restarts
    // at begin(), since readFrames does so while mReadPos is 0.
    std::fill(mWriteBlock.begin(), mWriteBlock.end(), mBlocks.end());
    mReadPos = 0;
    mReadOffset = 0;
    mReadBlock = mBlocks.end();
}

std::int64_t QVXIOBuffer::availableFrames() const
{
    // With no channel sized, the result is at most -1, so readFrames reads nothing.
    if (mWritePos.empty())
        return -1 - mReadPos;
    // The slowest channel bounds the reader: write positions 900 and 1200 with read position 500
    // give 400 frames.
    return *std::min_element(mWritePos.begin(), mWritePos.end()) - mReadPos;
}

std::vector<int> QVXIOBuffer::channelEnded() const
{
    return std::vector<int>(mChannelEnded.begin(), mChannelEnded.end());
}

} // namespace qvx_2_99_94
