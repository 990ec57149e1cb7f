#pragma once

#include "common/String.h"
#include "concurrency/CriticalSection.h"
#include "concurrency/Thread.h"
#include "dsp/PlayerOpenRequests.h"
#include "dsp/PlayerRingBuffer.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace kvx {

class AudioFileReader;
class AudioFilesMetadata;

// The player's disk side: the reader of the current file, the ring it fills
// and the thread that keeps the ring filled. Everything here is guarded by
// one lock of its own, the reader lock: the buffering thread takes it for
// each read, and each operation below that changes the file or the segment
// takes it for itself. The transport that owns the stream (AudioFilePlayer)
// holds its own lock when it calls them and is the only one to call them,
// so that the file and the segment change under both; holding the transport
// lock is then enough to read them.
//
// The ring's read side belongs to the transport: the audio step copies
// frames out of it under the transport lock only.
//
// Offline, frames of a segment played without loop are counted into the ring
// but left in the file: the audio step reads them from the file straight
// into its outputs when it plays them. The counts, the fill level and the
// reports are those of frames read into the ring, and the file's bytes pass
// through the cache once, where the ring's memory (megabytes at hundreds of
// channels) would be written and read again for every block. Such frames,
// "left in the file", are always the file's frames just before the disk
// position; any other read first brings them into the ring's memory.
class PlayerDiskStream {
public:
    // What the disk side asks of the transport that owns it.
    class Owner {
    public:
        virtual ~Owner() = default;
        // False while the host renders offline: the audio step then reads
        // what each block needs itself, straight from the file (see Read).
        virtual bool ReadsAhead() const noexcept = 0;
        virtual bool LoopsSegment() const noexcept = 0;
        // Frames played of the current pass over the segment.
        virtual uint64_t FramesPlayedOfPass() const noexcept = 0;
        // After each disk step, on the thread that ran it.
        virtual void FillLevelRead(double percent) = 0;
        // On the buffering thread: a name the audio step asked to open.
        virtual void OpenRequested(String const& name) = 0;
    };

    // Faults seen where nothing may be logged, logged by the buffering thread.
    enum Diagnostic : uint32_t {
        remainingBug = 1,
        readingTooFast = 2,
        processBug1 = 4,
        processBug3 = 8,
        readError = 16,
        listenerError = 32,
        openRequestLost = 64,
    };

    static constexpr uint64_t maxFramesPerRead = 4096;

    PlayerDiskStream(Owner& owner, unsigned int numChannels, uint64_t capacity);
    // Stops the buffering thread and waits for it before the reader goes.
    ~PlayerDiskStream();

    PlayerDiskStream(PlayerDiskStream const&) = delete;
    PlayerDiskStream& operator=(PlayerDiskStream const&) = delete;

    // The buffering thread calls the owner: it starts once the owner is whole,
    // and stops before the owner's members go.
    void StartBuffering();
    void SignalBufferingToStop() noexcept;
    void StopBuffering();

    // Wakes the buffering thread; the second never waits, for the audio thread.
    void Notify() const;
    void NotifyWithoutWaiting() const noexcept;
    // Audio step: hands the name to the buffering thread, which opens it.
    void RequestOpen(String const& name) noexcept;
    void SetBlockSize(unsigned int blockSize);
    unsigned int GetBlockSize() const noexcept { return blockSizeForChecks.load(); }

    // The disk step: one read of at most 4096 frames into the ring, then the
    // fill report. Takes the lock.
    void ReadFromDisk();

    // Read side of the ring.
    uint64_t GetCapacity() const noexcept { return ring.GetCapacity(); }
    uint64_t GetNumHeldFrames() const noexcept { return ring.GetNumHeldFrames(); }
    double GetFillLevel() const noexcept { return ring.GetFillLevel(); }
    // Frames left in the file are read from it here, with the lock, while
    // the host renders offline; in real time they are not played until the
    // buffering thread has brought them into the ring (0 frames meanwhile).
    uint64_t Read(float* const* destinations, unsigned int numDestinations, uint64_t numFrames) noexcept;

    // The transport's operations, each under the reader lock, which it takes.
    // An empty ring goes on from its first frame (see PlayerRingBuffer).
    void RestartIfEmpty();
    // Plays first to end next; a whole file keeps the frames already read
    // from its start when the ring still holds them (read again from the
    // file when some were left in it).
    void SetSegment(uint64_t first, uint64_t end, bool wholeFile);
    // The same for the audio step, which never waits: false, with nothing
    // changed, while the buffering thread holds the lock.
    bool TrySetSegment(uint64_t first, uint64_t end, bool wholeFile) noexcept;
    // Makes the reader (null for none) the current one, at its start, and
    // hands the previous one back in its place. Throws the buffer's
    // exception, with nothing changed, when the ring cannot grow to the
    // reader's channels.
    void SwapReader(std::unique_ptr<AudioFileReader>& other, String name);

    // The open file as the player shows it, read together under the lock
    // for a thread that holds neither lock.
    struct FileSummary {
        bool open = false;
        String name;
        unsigned int numChannels = 0;
        double lengthInMilliseconds = 0.0;
        String format;
    };
    FileSummary DescribeFile() const;

    // With the transport lock held.
    bool HasFile() const noexcept { return reader != nullptr; }
    // With a file open.
    AudioFilesMetadata const& GetFileMetadata() const noexcept;
    uint64_t GetFileLength() const noexcept { return fileLength; }
    unsigned int GetFileNumChannels() const noexcept { return fileNumChannels; }
    uint64_t GetSegmentStart() const noexcept { return segmentStart; }
    uint64_t GetSegmentEnd() const noexcept { return segmentEnd; }
    uint64_t GetDiskPosition() const noexcept { return diskPosition.load(); }

    void FlagDiagnostic(Diagnostic diagnostic) noexcept { diagnostics.fetch_or(diagnostic); }

private:
    // Keeps the ring filled from disk.
    class BufferingThread : public Thread {
    public:
        explicit BufferingThread(PlayerDiskStream& owner);
        ~BufferingThread() override;
        void Run() override;

    private:
        PlayerDiskStream& stream;
    };

    void openRequestedFiles();
    // With the lock held.
    void setSegment(uint64_t first, uint64_t end, bool wholeFile) noexcept;
    // With the lock held: the frames left in the file, into the ring's memory.
    void bringHeldFramesIntoRing() noexcept;
    uint64_t readFromFile(float* const* destinations, unsigned int numDestinations, uint64_t numFrames) noexcept;
    uint64_t getRemainingSamplesInAudioFile();
    uint64_t getNumSamplesToReadFromDisk(uint64_t remaining, bool looping);
    bool isReadingTooFast(bool looping) const noexcept;
    // On the buffering thread: the log is no place for the audio thread.
    void logDiagnostics();

    Owner& owner;
    PlayerRingBuffer ring;

    // Whether the frames held are left in the file; set before such frames
    // are counted into the ring and cleared once they are in its memory.
    std::atomic<bool> heldInFile{false};
    // Whether any frame was left in the file since the ring last started
    // empty: its memory then has no frames to play again from index 0.
    bool leftInFileSinceReset = false;
    // One pointer per file channel for a read straight from the file.
    Vector<float*> fileReadTargets;

    std::unique_ptr<AudioFileReader> reader;
    String fileName;
    uint64_t fileLength = 0;
    unsigned int fileNumChannels = 0;
    uint64_t segmentStart = 0;
    uint64_t segmentEnd = 0;
    // The audio side checks it at the end of a segment, without the lock.
    std::atomic<uint64_t> diskPosition{0};

    std::atomic<unsigned int> blockSizeForChecks{512};
    std::atomic<uint32_t> diagnostics{0};
    PlayerOpenRequests openRequests;

    CriticalSection readerLock;
    BufferingThread bufferingThread;
};

} // namespace kvx
