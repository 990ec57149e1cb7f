#pragma once

// The module at a cut between two parts of a patch: the last module of the
// upstream part and, the same object, the first of the downstream part.
// Whichever side arrives second hands the upstream frame over by swapping
// two frame objects, so no sample is copied between threads. On one thread
// (not blocking) the hand-over happens without waiting.
//
// A stop wakes both sides for good: the downstream side then marks its
// output frame as ended itself, on its own thread, so that the modules
// reading that frame never race with the stopping thread.

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "framework/Module.h"

class ThreadConnect : public Module {
public:
    static ModuleID mThreadConnectID;

    ThreadConnect(Globals* globals, char const* name, int channel, int track);
    ~ThreadConnect() override;

    Module* matchesType(ModuleID const& id) override;
    // newInput: true on the upstream side, false on the downstream side.
    int run(bool newInput) override;
    void print() override;
    DataFrame* connect(DataFrame* input) override;
    bool useBlocking() const override { return mBlocking.load(std::memory_order_acquire); }

    // Thread set-up: both sides wait for each other from now on.
    void prepareSync();
    // Ends every wait, present and future, under the lock.
    void stop();

    std::atomic<bool> mBlocking{false};
    int mConsumerCount = 0;
    int mProducerCount = 0;
    bool mSyncReady = false;
    bool mStopped = false;
    std::mutex mMutex;
    std::condition_variable mCond;

private:
    // One side's arrival: the second to arrive hands over, the first waits for it.
    void arrive(std::unique_lock<std::mutex>& lock, int& mine, int const& theirs);
    void handOver();
};

ThreadConnect* new_threadconnector(Globals* globals, int channel, int track);
