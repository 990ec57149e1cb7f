#pragma once

#include "SignalCapture.h"

#include "z_dsp.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace maxhost {

// The DSP chain: which perform routines run each block, with their signal
// vectors, and the signal outlets' samples of every block for the main
// thread. The main thread builds a chain whole and publishes it; the audio
// thread runs the chain it finds at the start of a block, and a chain
// replaced is freed only once no block runs it. The audio thread takes no
// lock and allocates nothing.
class AudioEngine {
public:
    struct OutletChannels {
        int outlet; // 0 is the leftmost outlet
        int channels;
    };

    // One object's signal outlets in one block, channel after channel.
    struct Capture {
        std::uint64_t objectId = 0;
        const std::vector<OutletChannels>* outlets = nullptr;
        int frames = 0;
        const double* samples = nullptr;
    };

    AudioEngine();
    ~AudioEngine();

    // Calls every signal object's "dsp64" and starts using the new chain.
    void compile(const std::vector<t_object*>& objects, double sampleRate, int vectorSize);
    void stop();
    // Takes the object out of the chain; waits for a block in progress.
    void remove(const t_object* x);
    // Neither locks nor allocates.
    bool running() const noexcept { return current.load() != nullptr; }
    void releaseChainObject();

    // The audio thread's block.
    // Returns the frames it ran, 0 while DSP is off.
    int process(std::int64_t firstFrame) noexcept;
    // Audio thread, between offline blocks: whether the blocks kept for the
    // main thread fill their room.
    bool captureFull() const noexcept;

    // Main thread: passes each object of each block kept since the last call,
    // in the order they ran, to take().
    void takeBlocks(const std::function<void(const Capture&)>& take);
    // Main thread: blocks not kept because the main thread had not taken the
    // room's earlier ones (in real time only), since the last call.
    long takeLostBlocks() noexcept { return lost.exchange(0); }
    // Whether blocks keep the outlets' samples for takeBlocks(); a run that
    // neither keeps nor streams them saves the copy.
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
        std::atomic<bool> removed {false};
    };

    struct Chain {
        std::vector<std::unique_ptr<ObjectDsp>> objects;
        int blockSize = 0;
        std::unique_ptr<SignalCapture> capture;
    };

    std::unique_ptr<ObjectDsp> compileOne(t_object* x, int vectorSize, double sampleRate);
    // Main thread: makes `fresh` (null: none) the chain of the next blocks,
    // and keeps the one it replaces until its kept blocks are taken.
    void publish(std::unique_ptr<Chain> fresh);
    void waitUntilUnused(const Chain* chain);
    void takeBlocksOf(Chain& chain, const std::function<void(const Capture&)>& take);
    Chain* enterBlock() noexcept;
    void leaveBlock() noexcept;
    void runObject(ObjectDsp& dsp, int blockSize) noexcept;

    // The chain the next block runs, and the chain a block runs now.
    std::atomic<Chain*> current {nullptr};
    std::atomic<Chain*> inUse {nullptr};
    // Counts the blocks ended, for the main thread to wait on.
    std::atomic<std::uint32_t> blocksEnded {0};
    std::atomic<bool> capturing {true};
    std::atomic<long> lost {0};

    // The other threads' side: the audio thread never takes it.
    std::mutex changing;
    std::unique_ptr<Chain> owned;                // what `current` points to
    std::vector<std::unique_ptr<Chain>> retired; // replaced, with blocks not taken yet
    t_object* chainObject = nullptr;
    ObjectDsp* compiling = nullptr;
};

} // namespace maxhost
