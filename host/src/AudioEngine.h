#pragma once

#include "z_dsp.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace maxhost {

// The DSP chain: which perform routines run each block, with their signal
// vectors, and the signal outlets' samples of every block for the main thread.
class AudioEngine {
public:
    struct OutletChannels {
        int outlet; // 0 is the leftmost outlet
        int channels;
    };

    // One object's signal outlets for one block, channel after channel.
    struct Capture {
        std::uint64_t objectId = 0;
        std::vector<OutletChannels> outlets;
        int frames = 0;
        std::vector<double> samples;
    };

    struct Block {
        std::int64_t firstFrame = 0;
        std::vector<Capture> objects;
    };

    AudioEngine();
    ~AudioEngine();

    // Calls every signal object's "dsp64" and starts using the new chain.
    void compile(const std::vector<t_object*>& objects, double sampleRate, int vectorSize);
    void stop();
    // Takes the object out of the chain; waits for a block in progress.
    void remove(const t_object* x);
    bool running() const;
    void releaseChainObject();

    // The audio thread's block.
    // Returns the frames it ran, 0 while DSP is off.
    int process(std::int64_t firstFrame);
    std::vector<Block> takeBlocks();
    // Whether blocks keep the outlets' samples for takeBlocks(); a run that
    // neither keeps nor streams them saves the copy and its allocations.
    void setCapturing(bool on) { capturing.store(on); }

    // Called by the chain object's "dsp_add64" during compile().
    void addRoutine(t_object* x, t_perfroutine64 fn, long flags, void* userparam);
    long inputChannels(const t_object* x, long inlet);

private:
    struct Routine {
        t_perfroutine64 fn;
        long flags;
        void* userparam;
    };

    struct ObjectDsp {
        t_object* object = nullptr;
        std::uint64_t id = 0;
        std::vector<std::vector<double>> inputStore;
        std::vector<std::vector<double>> outputStore;
        std::vector<double*> inputs;
        std::vector<double*> outputs;
        std::vector<OutletChannels> outlets;
        std::vector<Routine> routines;
    };

    std::unique_ptr<ObjectDsp> compileOne(t_object* x, int vectorSize, double sampleRate);

    mutable std::mutex chainLock; // held by the audio thread for a block
    std::vector<std::unique_ptr<ObjectDsp>> chain;
    int blockSize = 0;
    bool isRunning = false;
    t_object* chainObject = nullptr;
    ObjectDsp* compiling = nullptr;

    std::atomic<bool> capturing {true};
    std::mutex blocksLock;
    std::vector<Block> finished;
};

} // namespace maxhost
