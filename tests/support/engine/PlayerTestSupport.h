#pragma once

// What the player's tests share: sound files whose every sample is known,
// a listener that records the reports in place of the host's outlets, a reader
// that the test can hold up, slow down or make fail, and a player whose disk
// step a test can run itself.

#include "audiofiles/AudioFileReader.h"
#include "common/HostNotifier.h"
#include "dsp/AudioFilePlayer.h"
#include "memory/AudioBuffer.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace player_test {

// The 16-bit value of a frame's sample in the generated files: never zero,
// so that silence shows, and without a period, so that a few samples tell
// where in the file they come from.
int16_t sampleValue(uint64_t frame, unsigned int channel);
// The same as the readers deliver it.
float expectedSample(uint64_t frame, unsigned int channel);

// A 16-bit file of those samples, written by sox from raw frames; the format
// follows the extension (".wav", ".aiff").
std::filesystem::path writeSoundFile(std::filesystem::path const& path, unsigned int channels, uint64_t frames,
                                     unsigned int sampleRate);

struct Marker {
    uint16_t id;
    uint32_t position;
    std::string label;
};

// A 48 kHz AIFF file of those samples with the markers.
std::string writeAiffWithMarkers(std::filesystem::path const& path, unsigned int channels, uint64_t frames,
                                 std::vector<Marker> const& markers);

// Every report of a player, in order, from whatever thread made it.
class RecordingListener : public kvx::AudioFilePlayer::Listener {
public:
    struct Report {
        enum Kind { end, progress, buffering, dump } kind;
        double value = 0.0;
        // A dump's messages in their text form.
        std::vector<std::string> messages;
    };

    void EndOfAudioFile() override;
    void Progress(double percent) override;
    void BufferingChanged(double percent) override;
    void MessageForDump(kvx::OscBundle const& bundle) override;

    std::vector<Report> reports() const;
    std::vector<double> values(Report::Kind kind) const;
    int count(Report::Kind kind) const;
    // The text of every dumped message, in order.
    std::vector<std::string> dumpedMessages() const;
    // The dumped messages whose address is the given one.
    std::vector<std::string> dumpedMessages(std::string const& address) const;
    void clear();
    // Returns once a fill level of at least percent has been reported.
    void waitForFillLevel(double percent);

private:
    void add(Report report);

    mutable std::mutex mutex;
    std::condition_variable added;
    std::vector<Report> recorded;
};

// Counts the reports without keeping them: a listener that allocates nothing.
struct CountingListener : kvx::AudioFilePlayer::Listener {
    void EndOfAudioFile() override { ++calls; }
    void Progress(double) override { ++calls; }
    void BufferingChanged(double) override { ++calls; }
    void MessageForDump(kvx::OscBundle const&) override { ++calls; }
    void NumberForDump(kvx::OscAddressPattern const&, float) override { ++calls; }
    std::atomic<int> calls{0};
};

// The host's console in place: every notification, as "kind: text".
class RecordingHost : public kvx::HostNotifier::Listener {
public:
    void Post(kvx::HostNotifier const& sender, kvx::HostNotifier::Notification const& kind,
              kvx::String const& text) override;
    std::vector<std::string> posts() const;

private:
    mutable std::mutex mutex;
    std::vector<std::string> recorded;
};

// Shared between a test and the readers it has the player make.
class ReaderControl {
public:
    // Reads from other threads than the exempt one wait until the gate opens.
    void closeGate(std::thread::id exempt);
    void openGate();
    // Returns once a read waits at the closed gate (holding the player's reader lock).
    void waitUntilAReadWaits();
    bool aReadWaits() const;
    void setDelay(std::chrono::milliseconds perRead);
    void setFailing(bool fail);

    // Every read so far: first file frame and frame count.
    std::vector<std::pair<uint64_t, uint64_t>> reads() const;
    bool readerDestroyedWhileReading() const;
    int readersDestroyed() const;

    // Reader side.
    bool beginRead(uint64_t start, uint64_t count);
    void endRead();
    void readerDestroyed();

private:
    mutable std::mutex mutex;
    std::condition_variable changed;
    bool gateOpen = true;
    std::thread::id exemptThread;
    int waitingReads = 0;
    int readsInProgress = 0;
    std::chrono::milliseconds delay{0};
    bool failing = false;
    bool destroyedWhileReading = false;
    int destroyed = 0;
    std::vector<std::pair<uint64_t, uint64_t>> recordedReads;
};

// The reader the factory makes for a file, watched: every read passes the
// control first. It delivers floats, so the player sees the same samples.
class InstrumentedReader : public kvx::AudioFileReader {
public:
    InstrumentedReader(std::unique_ptr<kvx::AudioFileReader> wrapped, std::shared_ptr<ReaderControl> control);
    ~InstrumentedReader() override;
    kvx::String GetDefaultFileExtensionForThisFormat() const override;

protected:
    bool readSamples(int* const* destSamples, uint64_t numSamples, uint64_t startSampleInFile) override;

private:
    std::unique_ptr<kvx::AudioFileReader> inner;
    std::shared_ptr<ReaderControl> control;
};

// A player whose readers are instrumented and whose disk step a test can run.
class TestPlayer : public kvx::AudioFilePlayer {
public:
    TestPlayer(unsigned int channels, unsigned long bufferSize, std::shared_ptr<ReaderControl> readerControl = {});
    ~TestPlayer() override;

    // Runs the disk step until frames more than the segment holds have
    // been asked for: a segment that fits the ring is then all in it.
    void fillRing(uint64_t frames);
    // Called first thing in the destructor.
    std::function<void()> onDestruction;

private:
    // The player's own reader, instrumented when there is a control. The
    // factory keeps the control alive for as long as the player calls it.
    static ReaderFactory instrumentedReaders(std::shared_ptr<ReaderControl> control);
};

// What a run of blocks put out: one vector per output, the position last.
struct Output {
    std::vector<std::vector<float>> channels;

    std::vector<float> const& position() const { return channels.back(); }
    // The samples of a channel that are not zero, in order.
    std::vector<float> nonSilent(unsigned int channel) const;
};

// numBlocks blocks of blockSize frames through the processor's whole block
// sequence (queued messages, mute, bypass, the audio step).
Output runBlocks(kvx::AudioFilePlayer& player, unsigned int numBlocks, unsigned int blockSize);
void appendBlocks(Output& output, kvx::AudioFilePlayer& player, unsigned int numBlocks, unsigned int blockSize);

// Sends one message to the player as the host does while DSP is off.
bool send(kvx::AudioFilePlayer& player, kvx::OscMessage const& message);

} // namespace player_test
