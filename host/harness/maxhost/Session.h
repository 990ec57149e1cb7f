#pragma once

#include "maxhost/Box.h"
#include "maxhost/Events.h"
#include "maxhost/Settings.h"

#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace maxhost {

// The harness: one session of the host at a time. The thread that creates it
// is the host's main thread; it starts the scheduler and audio threads and,
// at the end, frees every object it created and stops them.
//
// Offline (the default) every block runs on the audio thread while the main
// thread waits, and after each block the main thread runs whatever became due
// on the scheduler and in its own queue before the next block starts, so the
// same calls give the same events in the same order on every run. In real
// time the audio thread runs blocks at the pace of the clock while the main
// thread serves its queue.
class Session {
public:
    explicit Session(Settings settings = {});
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    const Settings& settings() const { return current; }
    // Applies new knobs; the sample rate and vector size take effect at the next DSP start.
    void configure(const Settings& settings);

    // Creates an object from a box text such as "kelt5.dizavu~ @channels 2",
    // loading its module when the class is new. Throws HostError.
    Box& create(std::string_view boxText);
    void free(Box& box);

    void dspOn();
    void dspOff();
    bool dspRunning() const;
    // Offline, blocks follow each other on the audio thread without a return
    // to this one while nothing is queued or due here. In either mode the run
    // ends early after the block that reaches stopAtMs of audio time, so that
    // a message sent then arrives between the same two blocks; at least one
    // block runs. Returns how many ran.
    int runBlocks(int count, double stopAtMs = std::numeric_limits<double>::infinity());
    void runFor(double milliseconds);
    // Runs what is due on the scheduler and the main thread's queue, without
    // advancing time.
    void idle();
    double now() const;
    std::int64_t frames() const;

    // Delivered on the scheduler thread after the given delay.
    void sendFromScheduler(Box& box, std::string_view message, double delayMilliseconds = 0);

    // buffer~s. Samples are interleaved.
    void createBuffer(const std::string& name, long channels, long frames, double sampleRate);
    void setBuffer(const std::string& name, long channels, double sampleRate, std::vector<float> samples);
    // Fills the buffer from a sound file. Throws HostError.
    void loadBuffer(const std::string& name, const std::filesystem::path& file);
    void freeBuffer(const std::string& name);
    std::vector<float> bufferSamples(const std::string& name) const;

    // Scripted answers of the next file dialogs, in order.
    void answerDialog(const std::filesystem::path& file);
    void cancelDialog();
    std::vector<DialogRecord> dialogs() const;

    std::vector<ConsoleLine> console() const;
    // Every console line, one per line, as ConsoleLine::line() writes it.
    std::string consoleText() const;
    void clearConsole();
    // What was posted or sent since the last call; the runner prints these.
    std::vector<ConsoleLine> takeConsole();
    std::vector<OutletEvent> takeEvents();

    // One channel of a signal outlet in a block.
    struct SignalChannel {
        int outlet; // 0 is the leftmost
        int channel;
        const double* samples;
    };
    // Called on the main thread for each block of each object that has
    // signal outlets, with every channel of them at once, so that a writer
    // of the block knows it whole.
    using SignalSink = std::function<void(const Box&, const std::vector<SignalChannel>& channels, int frames)>;
    void setSignalSink(SignalSink sink);
    // Called on the main thread with the messages the objects sent, in
    // order, wherever the session meets them between blocks and in idle();
    // what it is given is taken. The runner prints them as the run goes,
    // so that a long run holds none of them.
    using EventSink = std::function<void(const std::vector<OutletEvent>& events)>;
    void setEventSink(EventSink sink);

    Box* find(std::uint64_t objectId) const;

private:
    void preload(const std::vector<std::string>& classes);
    void drain();
    void collectOutputs();
    void collectSignals();

    Settings current;
    std::vector<std::unique_ptr<Box>> boxes;
    SignalSink sink;
    // The channels of the block the sink is given, kept for their room.
    std::vector<SignalChannel> blockChannels;
    EventSink eventSink;
};

} // namespace maxhost
