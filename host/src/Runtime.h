#pragma once

#include "AudioEngine.h"
#include "AudioThread.h"
#include "BufferRegistry.h"
#include "ClassRegistry.h"
#include "Console.h"
#include "DialogScript.h"
#include "EventLog.h"
#include "MainQueue.h"
#include "ModuleLoader.h"
#include "ObjectRegistry.h"
#include "Scheduler.h"
#include "SearchPath.h"

#include <atomic>
#include <cstdint>
#include <functional>

namespace maxhost {

// Everything the host holds for the whole process. The host API reaches it
// from any thread; the harness starts and stops its threads.
class Runtime {
public:
    static Runtime& get();

    // Runs fn, posting whatever it throws as a bug line instead of letting it
    // unwind into the host.
    static void guarded(const char* what, const std::function<void()>& fn);

    ObjectRegistry objects;
    ClassRegistry classes;
    Console console;
    EventLog events;
    MainQueue mainQueue;
    Scheduler scheduler;
    AudioEngine engine;
    BufferRegistry buffers;
    SearchPath searchPath;
    DialogScript dialogs;
    ModuleLoader modules;

    std::atomic<short> maxVersion {0x812};
    std::atomic<bool> abletonLive {false};
    std::atomic<bool> realtime {false};
    std::atomic<bool> reportsMayWait {false};
    std::atomic<double> sampleRate {44100};
    std::atomic<int> vectorSize {64};

    void startThreads();
    void stopThreads();
    // Offline: up to `count` blocks on the audio thread, back to back while
    // the main thread would have nothing to do between them (nothing queued
    // but, when reports may wait, reports; nothing due on the scheduler) and
    // the audio time stays before stopAtMs;
    // returns how many ran, when they are done.
    long runBlocks(long count, double stopAtMs);
    // Real time: runs up to `blocks` blocks at the pace of the clock while
    // the caller serves the main thread (`serve` is called whenever something
    // may be due), ending after the block that reaches stopAtMs of audio
    // time; returns how many ran. When serve throws, the blocks stop before
    // the exception leaves.
    long runRealtime(long blocks, double stopAtMs, const std::function<void()>& serve);

    std::int64_t frames() const { return frameCount.load(); }
    double audioTimeMs() const;
    void resetTime();

    // Called when an object goes: nothing queued, scheduled or in the DSP
    // chain may reach it afterwards.
    void forget(t_object* x);

private:
    Runtime();
    ~Runtime();
    void block();
    long finishRealtime();

    std::atomic<std::int64_t> frameCount {0};
    AudioThread audio;
};

} // namespace maxhost
