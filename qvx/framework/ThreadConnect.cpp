/*
 * Joins two parts of a patch through a pair of frames. connect makes the second frame, and run
 * lets the producer and consumer sides meet under one mutex with two arrival counts. When both
 * sides have arrived, handOver swaps the frames. prepareSync arms the blocking mode, and stop
 * disarms it and wakes every waiter.
 */
#include "framework/ThreadConnect.h"

#include <utility>

#include "framework/DataFrame.h"
#include "grelm/LangMessages.h"
#include "grelm/QVXError.h"

// matchesType compares this by address, so only this object identifies the connector type.
ModuleID ThreadConnect::mThreadConnectID;

// The type code 0x800 is the value that the scheduler's isConnector tests.
ThreadConnect::ThreadConnect(Globals* globals, char const* name, int channel, int track)
    : Module(globals, 0x800, 0x1000, channel, track)
{
    mName = name;
    mKind = MODULE_BI;
}

ThreadConnect::~ThreadConnect()
{
    mSyncReady = false;
}

ThreadConnect* new_threadconnector(Globals* globals, int channel, int track)
{
    return new ThreadConnect(globals, "thread connector module", channel, track);
}

Module* ThreadConnect::matchesType(ModuleID const& id)
{
    return &id == &mThreadConnectID ? this : nullptr;
}

DataFrame* ThreadConnect::connect(DataFrame* input)
{
    // The clone is the second frame that handOver swaps with the input, and it has the input's
    // frame kind at connect time.
    mOutput = input->clone();
    mOutput->mWriter = this;
    Module::connect(input);
    return input;
}

void ThreadConnect::print()
{
    ComplexMessage("\n%s\n", LookupMessage("patch:thread_connect_modtype"));
}

void ThreadConnect::prepareSync()
{
    std::lock_guard<std::mutex> lock(mMutex);
    // Both counts restart at zero, so the nth arrival of one side meets the nth arrival of the
    // other.
    mConsumerCount = 0;
    mProducerCount = 0;
    mStopped = false;
    mSyncReady = true;
    mBlocking.store(true, std::memory_order_release);
}

void ThreadConnect::stop()
{
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mStopped = true;
        mBlocking.store(false, std::memory_order_release);
        mConsumerCount = 0;
        mProducerCount = 0;
    }
    // The notify comes after the lock is released; the woken waiters' predicate then finds
    // useBlocking false.
    mCond.notify_all();
}

int ThreadConnect::run(bool newInput)
{
    // A hand-over swaps the two frames, so both must be of one kind.
    if (mInput->mFrameKind != mOutput->mFrameKind) {
        CreateMessageString(mMessage,
                            "ThreadConnector::run::error cannot handle inhomogenous frame types in_right %d and out %d \n",
                            mInput->mFrameKind, mOutput->mFrameKind);
        throw qvx_2_99_94::InternalError(mMessage, -1);
    }
    std::unique_lock<std::mutex> lock(mMutex);
    if (mStopped) {
        if (newInput)
            return mInput->mEndOfData ? -1 : 0;
        mOutput->mEndOfData = true;
        return -1;
    }
    if (!useBlocking()) {
        if (newInput) {
            if (mInput->mEndOfData && mOutput->mEndOfData)
                return -1;
            handOver();
        }
        return mOutput->mEndOfData ? -1 : 0;
    }
    if (newInput) {
        // Read before arrive, because a hand-over swaps mInput for the other frame. Trace: the
        // producer raises its count to 1 while the consumer's is 0, so it waits. The consumer then
        // raises its own count to 1, finds the counts equal, hands over and wakes the producer.
        int const result = mInput->mEndOfData ? -1 : 0;
        arrive(lock, mProducerCount, mConsumerCount);
        return result;
    }
    arrive(lock, mConsumerCount, mProducerCount);
    if (mStopped)
        mOutput->mEndOfData = true;
    return mOutput->mEndOfData ? -1 : 0;
}

void ThreadConnect::arrive(std::unique_lock<std::mutex>& lock, int& mine, int const& theirs)
{
    ++mine;
    if (mine == theirs) {
        handOver();
        mCond.notify_all();
    } else {
        mCond.wait(lock, [&] { return theirs >= mine || !useBlocking(); });
    }
}

void ThreadConnect::handOver()
{
    mOutput->mMapTimes = mInput->mMapTimes;
    mOutput->mRunningTime = mInput->mRunningTime;
    std::swap(mInput, mOutput);
    mInput->mReaders.swap(mOutput->mReaders);
    std::swap(mInput->mWriter, mOutput->mWriter);
    for (Module* reader : mOutput->mReaders) {
        if (reader->mOutput == reader->mInput)
            reader->mOutput = mOutput;
        reader->mInput = mOutput;
    }
    if (mHeaderOut) {
        if (mOutput->mEndOfData)
            mHeaderOut->mMapTimes.clear();
        else
            *mHeaderOut = *mOutput;
    }
    mInput->mWriter->mOutput = mInput;
    mInput->mEndOfData = mOutput->mEndOfData;
}
