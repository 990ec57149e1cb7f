#pragma once

#include "common/SourceLineInfo.h"
#include "common/String.h"
#include "common/StringArray.h"
#include "concurrency/ConcurrentListenerList.h"
#include "concurrency/CriticalSection.h"
#include "containers/Vector.h"
#include "dsp/AudioProcessorWithOscInAudioInterrupt.h"
#include "dsp/PlayerMarkerReports.h"
#include "dsp/PlayerDiskStream.h"
#include "osc/MaxMspDocumentation.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <span>
#include <thread>

namespace kvx {

class AudioFileReader;
class AudioFilesMetadata;
class File;

// Plays one sound file at a time from disk: one output per channel and one
// that carries the playback position in milliseconds. Its disk side
// (PlayerDiskStream) keeps a ring of frames filled from the file on a thread of
// its own; the audio thread copies blocks out of it. Only starting and seeking
// read from disk on the calling thread (one read of at most 4096 frames, so
// that the next block has frames), and, when the host renders offline, the
// audio step whose frames the buffering thread has not delivered yet.
//
// This class is the transport. Its lock guards what the audio step uses
// (segment, read side, play counter, the marker reports) and is held by open,
// start and seek; the audio thread only tries it and plays silence for a
// block when a control operation on another thread holds it. The disk side's
// own lock, the reader lock, guards the reader, the write side and the disk
// position; the buffering thread takes it for each read, and takes the
// transport lock only to open a file the audio step asked for, never while
// it reads. Order: transport, then reader. The reader and the file's facts
// change only under both, so that holding either is enough to read them.
//
// Messages the audio step runs (those queued while DSP runs) never wait and
// never touch the disk: a start or seek only tries the reader lock, and when
// the buffering thread holds it, the next blocks try again, silent meanwhile,
// as in an under-run; the buffering thread reads the new segment's first
// frames. A file to open is handed to the buffering thread, which opens it.
class AudioFilePlayer : public AudioProcessorWithOscInAudioInterrupt {
public:
    // Told about the player's progress. Calls come on the audio thread
    // (progress, fill level, end of file, markers), on the buffering thread
    // (fill level) and on the thread of a control operation (progress 0 at
    // start and seek, fill level after the first read, the metadata dump, the
    // counters report). An implementation must not block and must not wait
    // for the thread that removes it; a bundle lives only for the call, so
    // whatever crosses to another thread is copied there. The player's own
    // reports from the audio thread (markers, the metadata dump, the counters
    // report) are made beforehand or are one number, so the player allocates
    // nothing to make those calls.
    class Listener {
    public:
        virtual ~Listener() = default;
        // The segment was played to its end without loop.
        virtual void EndOfAudioFile() = 0;
        virtual void Progress(double percent) = 0;
        // Fill level of the ring.
        virtual void BufferingChanged(double percent) = 0;
        virtual void MessageForDump(OscBundle const& bundle) = 0;
        // A bundle made beforehand (a marker's report when its frame is
        // played, the metadata dump): shared, so that it may be kept without
        // a copy on the audio thread; by default it goes to MessageForDump.
        virtual void SharedForDump(std::shared_ptr<OscBundle const> const& bundle) { MessageForDump(*bundle); }
        // A message of one number (the counters report), its address made
        // beforehand; by default a bundle of that message goes to MessageForDump.
        virtual void NumberForDump(OscAddressPattern const& address, float value);
    };

    static constexpr unsigned long minBufferSize = 192000;
    static constexpr unsigned long maxBufferSize = 2880000;
    static constexpr uint64_t maxFramesPerRead = PlayerDiskStream::maxFramesPerRead;

    // Makes the reader for a file; null when none accepts it. Called on the
    // thread that opens (the buffering thread, for a file the audio step asked
    // for), so it is given once to the constructor and not a virtual function:
    // a subclass's destructor would rewrite the table while that thread still
    // calls through it, before the base stops the thread.
    using ReaderFactory = std::function<std::unique_ptr<AudioFileReader>(File const&)>;

    // bufferSize (frames per channel) is kept within 192000 to 2880000. Starts
    // the buffering thread. Without a factory, files are read with plain reads.
    AudioFilePlayer(unsigned int channels, unsigned long bufferSize, ReaderFactory readerFactory = {});
    // Stops the buffering thread and waits for it before the reader goes.
    ~AudioFilePlayer() override;

    // Clears the playing flag; the position and the loop flag stay.
    void Stop() noexcept;
    // The whole file from its start. Throws "No open file" without a file.
    void PlayWhole();
    // From ms to the end of the file.
    void Seek(double ms);
    // The segment between the two times, in either order.
    void Seek(double ms1, double ms2);
    // From the first marker with the identifier, or with the label in any
    // letter case, to the end of the file. An identifier no marker can have
    // is refused, never taken for a smaller one.
    void SeekMarker(uint64_t identifier);
    void SeekMarker(String const& label);
    // Makes the file the current one, stopped. Throws NoSuchFile or
    // UnsupportedFile, or the buffer's exception when the ring cannot grow to
    // the file's channels; the player is then as it was.
    void OpenAudioFile(File const& file);

    void AddListener(Listener* listener);
    // Once this returns, the listener is not called any more.
    void RemoveListener(Listener* listener);

    // "no audio file", or the file's path and a line of its format and size.
    void PrintInfos(StringArray& lines) const;
    void PrintInfos(std::ostream& stream) const;

    void Process(AudioBufferBase<float>& out, AudioBufferBase<float> const& in) override;
    // The audio step.
    void Process(AudioBufferBase<float>& out);

    String GetOutletDescription(int index, PatchCordType const& type) const override;
    MaxMspDocumentation GetMaxMspDocumentation() const override;

    unsigned int GetNumChannels() const noexcept { return numChannels; }
    // Frames per channel of the ring.
    uint64_t GetBufferSize() const noexcept { return disk.GetCapacity(); }
    bool IsPlaying() const noexcept { return playing.load(); }
    bool IsLooping() const noexcept { return loop.load(); }

protected:
    void setMaxBlockSize(unsigned int newMaxBlockSize) override;
    void enterAudioCallback() override;
    OscBundle getStateAsOscBundle() const override;

    // The default factory's reader for a file; null when none accepts it.
    static std::unique_ptr<AudioFileReader> createReaderFor(File const& file);

    // The disk step: one read of at most 4096 frames into the ring, then the
    // fill report. Run by the buffering thread and, as the prefill, by start
    // and seek.
    void readSamplesFromDisk() { disk.ReadFromDisk(); }
    // Sends the metadata dump to the listeners. Throws "No open file".
    void dumpMetadata();
    static std::shared_ptr<OscBundle const> makeMetadataDump(String const& name, AudioFilesMetadata const& metadata);

private:
    // A segment to play from its start: the reader lock is needed to set it up.
    struct PendingSegment {
        uint64_t first = 0;
        uint64_t end = 0;
        bool wholeFile = false;
        bool waiting = false;
    };

    // The transport as its disk side sees it. A member of its own, so that
    // the buffering thread never calls through the player's own virtual
    // table, which a subclass's constructor and destructor rewrite while the
    // thread runs.
    class DiskOwner final : public PlayerDiskStream::Owner {
    public:
        explicit DiskOwner(AudioFilePlayer& transport) noexcept : player(transport) {}
        bool ReadsAhead() const noexcept override { return !player.IsRenderingOffline(); }
        bool LoopsSegment() const noexcept override { return player.loop.load(); }
        uint64_t FramesPlayedOfPass() const noexcept override { return player.playCounter.load(); }
        void FillLevelRead(double percent) override { player.reportFillLevel(percent); }
        void OpenRequested(String const& name) override { player.openRequested(name); }

    private:
        AudioFilePlayer& player;
    };

    // On the buffering thread: opens a file the audio step asked for.
    void openRequested(String const& name);

    // Audio side, under the transport lock.
    uint64_t getSamplesFromBuffer(AudioBufferBase<float>& out, uint64_t numFrames, bool outputWasSilent);
    void waitForDisk(uint64_t numFrames);
    void notifyMarkersInRange(uint64_t from, uint64_t to);
    void endOfSegment(AudioBufferBase<float>& out);
    void playLooping(AudioBufferBase<float>& out, bool outputWasSilent);
    void silenceChannels(AudioBufferBase<float>& out, unsigned int first, bool outputWasSilent) noexcept;
    float* positionOutput(AudioBufferBase<float>& out) noexcept;
    void writeConstantPosition(AudioBufferBase<float>& out, float ms) noexcept;
    void writePositionRamp(AudioBufferBase<float>& out, uint64_t fromFrame, uint64_t toFrame) noexcept;
    void writeLoopPositions(AudioBufferBase<float>& out, uint64_t firstCount, uint64_t numPlayed) noexcept;
    float framesToMs(uint64_t frames) const noexcept;

    // Transport, with the transport lock held.
    void playFrom(uint64_t firstFrame, uint64_t endFrame);
    void startSegment(uint64_t firstFrame, uint64_t endFrame, bool wholeFile);
    // Sets the pending segment up, on the disk side and here; without waiting
    // for the reader lock, false when the buffering thread holds it.
    bool applyPendingSegment(bool wait);
    // The audio step with a segment still waiting for the reader lock: true
    // once it is set up; otherwise the block is silent.
    bool trySetUpPendingSegment(AudioBufferBase<float>& out, bool outputWasSilent);
    // While the audio step runs queued messages on this thread.
    bool onAudioStep() const noexcept;
    void resume();
    void switchPlayback();
    void closeAudioFile();
    // The transport's state of a file just opened or closed.
    void resetTransport(std::shared_ptr<OscBundle const>& dump, PlayerMarkerReports& newMarkers) noexcept;
    uint64_t msToFrame(double ms) const noexcept;
    void openFromMessage(String const& name);
    void seekToMarkerAt(uint64_t position);
    template <typename Matches>
    bool findMarker(Matches&& matches, uint64_t& position) const;

    // Reports, on the calling thread.
    void reportProgress(double percent, bool always);
    void reportProgressOfCounter(uint64_t counter, uint64_t length);
    void reportFillLevel(double percent);
    void reportEndOfFile();
    void sendToDump(std::shared_ptr<OscBundle const> const& bundle);
    void sendToDump(OscAddressPattern const& address, float value);
    void sendCountersReport();
    template <typename Call>
    void callListeners(Call&& call) noexcept;

    static void enterMatchedAddresses();
    // The player's messages, the level of the ladder above the processor's.
    static std::span<OscRoute<AudioFilePlayer> const> playerRoutes();
    // The transport's exceptions carry the player's own source name.
    static SourceLineInfo sourceLocation(unsigned long line, char const* function);
    [[noreturn]] static void throwNoOpenFile(unsigned long line, char const* function);

    unsigned int const numChannels;
    ReaderFactory const makeReader;

    // Transport lock; atomic where a reader goes without it.
    std::atomic<uint64_t> segmentLength{0};
    PendingSegment pending;
    std::atomic<uint64_t> playCounter{0};
    std::atomic<uint64_t> playedTotal{0};
    double lastProgress = 0.0;
    PlayerMarkerReports markers;
    // The open file's "/getmetadata" answer, made when it was opened; null
    // without a file.
    std::shared_ptr<OscBundle const> metadataDump;
    // One per channel, for the ring to copy into.
    Vector<float*> destinations;
    // Audio thread: what the position output showed last.
    float lastPositionMs = 0.0f;

    std::atomic<bool> playing{false};
    std::atomic<bool> loop{false};
    std::atomic<double> lastFillLevel{0.0};

    // The thread running the audio step's queued messages, while it does.
    std::atomic<std::thread::id> queueRunner{};

    ConcurrentListenerList<Listener> listeners;
    CriticalSection transportLock;
    OscRouteTable<AudioFilePlayer> playerLevel;
    DiskOwner diskOwner{*this};
    // Its thread calls the transport: it starts at the end of the constructor
    // and stops at the start of the destructor.
    PlayerDiskStream disk;
};

} // namespace kvx
