#pragma once

// What a wrapper shares with the audio thread: the run under its state word
// and use count, the settings the run was made with, the real-time values
// with their changed marks, the warp points and a failure text for the main
// thread to post. Message threads write values and then raise a mark; the
// audio thread clears the mark and then reads the values, so every word it
// reads is atomic and nothing it reads is freed under it.

#include "EnvWarp.h"

#include <atomic>
#include <cstdint>

struct QVX_handleS;

namespace maxqvx {

enum RunState : int32_t { kNeedsRecreation = 0, kReady = 1, kFailed = 2 };

// Fixed at the run's creation on the main thread, read by the audio thread
// only while it holds that run.
struct RunSettings {
    bool transpose = false;
    bool envtrans = false;
    bool envpres = false;
    bool envscale = false;
    bool remix = false;
    bool remixTransients = false;
    bool lpc = false;
    bool filterLpc = false;
    double rate = 0;
    // The run's largest delay in frames, at stretch 1 and the lowest
    // transposition in use.
    int maxDelay = 0;
};

struct RealtimeState {
    std::atomic<QVX_handleS*> handle {nullptr};
    std::atomic<int32_t> useCount {0};
    std::atomic<int32_t> state {kNeedsRecreation};
    RunSettings settings;

    std::atomic<double> transpose {0};
    std::atomic<double> envtrans {1};
    std::atomic<double> maxfreq {500};
    std::atomic<int32_t> lpcorder {12};
    std::atomic<double> envscale[2] {1, 1};
    std::atomic<double> remix[5] {1, 1, 1, 0, 0.1};
    std::atomic<double> stretch {1};
    std::atomic<double> speed {1};
    // The stretch the audio thread last gave the run (1 for a new run).
    std::atomic<double> runStretch {1};
    std::atomic<double> scaling[4] {1, 1, 0, 0};
    std::atomic<double> qfactor {0};
    std::atomic<double> qexp {0.5};
    std::atomic<double> filterMaxfreq {500};
    std::atomic<int32_t> filterLpcorder {12};
    std::atomic<double> filterScaling[2] {0, 0};

    std::atomic<int32_t> transposeChanged {0};
    std::atomic<int32_t> envscaleChanged {0};
    std::atomic<int32_t> remixChanged {0};
    std::atomic<int32_t> stretchChanged {0};
    std::atomic<int32_t> crossChanged {0};
    std::atomic<int32_t> filterChanged {0};
    std::atomic<int32_t> resetRequested {0};

    EnvWarp envwarp;

    // A failure on the audio thread: the text waits here for the main thread.
    std::atomic<bool> errorPending {false};
    char errorText[384] = {};
};

} // namespace maxqvx
