#include "dsp/PlayerDiskStream.h"

#include "audiofiles/AudioFileReader.h"
#include "common/ConsoleLog.h"
#include "concurrency/AdoptedLock.h"
#include "concurrency/ScopedLock.h"

#include <algorithm>

namespace kvx {

namespace {

constexpr double fillLevelToRead = 97.0;
constexpr Thread::Milliseconds waitWhileReading{100.0};
constexpr Thread::Milliseconds waitWhileFull{1000.0};
constexpr Thread::Milliseconds stopTimeout{3000.0};

} // namespace

PlayerDiskStream::BufferingThread::BufferingThread(PlayerDiskStream& owner)
    : Thread(String("kvx::AudioFilePlayer::BufferingThread")), stream(owner)
{
}

PlayerDiskStream::BufferingThread::~BufferingThread() = default;

void PlayerDiskStream::BufferingThread::Run()
{
    while (!ThreadShouldExit()) {
        stream.openRequestedFiles();
        stream.logDiagnostics();
        // Offline, the audio step reads what each block needs itself
        // (waitForDisk); reading ahead would only spread the file over the
        // whole ring, and writing fresh memory is what such a run pays most for.
        bool const wanted = stream.ring.GetFillLevel() < fillLevelToRead || stream.heldInFile.load();
        if (stream.owner.ReadsAhead() && wanted) {
            stream.ReadFromDisk();
            if (ThreadShouldExit())
                break;
            Wait(waitWhileReading);
        } else {
            Wait(waitWhileFull);
        }
    }
    stream.logDiagnostics();
}

PlayerDiskStream::PlayerDiskStream(Owner& streamOwner, unsigned int numChannels, uint64_t capacity)
    : owner(streamOwner), ring(numChannels, capacity), bufferingThread(*this)
{
}

PlayerDiskStream::~PlayerDiskStream()
{
    StopBuffering();
    ScopedLock const guard(readerLock);
    reader.reset();
}

void PlayerDiskStream::StartBuffering()
{
    bufferingThread.StartThread();
}

void PlayerDiskStream::SignalBufferingToStop() noexcept
{
    bufferingThread.SignalThreadShouldExit();
}

// Cooperative: the thread finishes the read it is in. It is never cancelled,
// so the reader is not destroyed under it.
void PlayerDiskStream::StopBuffering()
{
    bufferingThread.StopThread(stopTimeout);
}

void PlayerDiskStream::Notify() const
{
    bufferingThread.Notify();
}

void PlayerDiskStream::NotifyWithoutWaiting() const noexcept
{
    bufferingThread.NotifyWithoutWaiting();
}

void PlayerDiskStream::SetBlockSize(unsigned int blockSize)
{
    blockSizeForChecks.store(blockSize);
    bufferingThread.Notify();
}

void PlayerDiskStream::RequestOpen(String const& name) noexcept
{
    if (!openRequests.Push(name))
        FlagDiagnostic(openRequestLost);
    bufferingThread.NotifyWithoutWaiting();
}

void PlayerDiskStream::openRequestedFiles()
{
    String name;
    while (!bufferingThread.ThreadShouldExit() && openRequests.Pop(name))
        owner.OpenRequested(name);
}

void PlayerDiskStream::ReadFromDisk()
{
    ScopedLock const guard(readerLock);
    if (reader == nullptr)
        return;

    bool const looping = owner.LoopsSegment();
    bool const leaveInFile = !owner.ReadsAhead() && !looping;
    if (!leaveInFile && heldInFile.load())
        bringHeldFramesIntoRing();
    uint64_t const remaining = getRemainingSamplesInAudioFile();
    // The segment is in the ring up to its last frame: the audio side stops
    // there by the count, so nothing is left to do and nothing to report.
    if (remaining == 0 && !looping)
        return;

    uint64_t budget = getNumSamplesToReadFromDisk(remaining, looping);
    // Frames join the ones left in the file, never frames in the ring's memory.
    bool const inFile = leaveInFile && (heldInFile.load() || ring.GetNumHeldFrames() == 0);
    if (inFile && budget > 0) {
        // Flagged before the frames are counted, for the audio side that counts first.
        heldInFile.store(true);
        leftInFileSinceReset = true;
    }
    bool ok = true;
    try {
        while (budget > 0) {
            uint64_t available = getRemainingSamplesInAudioFile();
            if (available == 0) {
                // A loop continues with the segment's start, without a gap,
                // also when the segment is shorter than one read.
                if (!looping || segmentEnd == segmentStart)
                    break;
                diskPosition.store(segmentStart);
                available = segmentEnd - segmentStart;
            }
            uint64_t fileFrame = diskPosition.load();
            uint64_t const written = ring.Write(
                std::min(budget, available),
                [this, &fileFrame, inFile](AudioBufferBase<float>& samples, uint64_t ringFrame, uint64_t count) {
                    bool const read = inFile || reader->ReadSamples(samples, ringFrame, count, fileFrame);
                    fileFrame += count;
                    return read;
                },
                ok);
            if (written == 0)
                break;
            diskPosition.fetch_add(written);
            budget -= written;
        }
    } catch (...) {
        // Reading never throws; a failed allocation of the reader's own lists can.
        ok = false;
    }
    if (!ok)
        FlagDiagnostic(readError);

    owner.FillLevelRead(ring.GetFillLevel());
}

void PlayerDiskStream::bringHeldFramesIntoRing() noexcept
{
    uint64_t fileFrame = diskPosition.load() - ring.GetNumHeldFrames();
    bool ok = true;
    try {
        ring.Rewrite(
            [this, &fileFrame](AudioBufferBase<float>& samples, uint64_t ringFrame, uint64_t count) {
                for (unsigned int c = 0; c < fileNumChannels; ++c)
                    fileReadTargets[c] = samples.GetWritePointer(c) + ringFrame;
                bool const read = reader != nullptr && reader->ReadSamples(fileReadTargets.Data(), count, fileFrame);
                fileFrame += count;
                return read;
            },
            ok);
    } catch (...) {
        ok = false;
    }
    if (!ok)
        FlagDiagnostic(readError);
    // The audio side reads the frames from the ring only once they are there.
    heldInFile.store(false);
}

uint64_t PlayerDiskStream::Read(float* const* destinations, unsigned int numDestinations, uint64_t numFrames) noexcept
{
    // The count before the flag: frames left in the file are flagged before they are counted.
    uint64_t const count = std::min(numFrames, ring.GetNumHeldFrames());
    if (!heldInFile.load())
        return ring.Read(destinations, numDestinations, count);
    if (owner.ReadsAhead()) {
        NotifyWithoutWaiting();
        return 0;
    }
    return readFromFile(destinations, numDestinations, count);
}

// Offline, on the audio side: the held frames are the file's frames just
// before the disk position.
uint64_t PlayerDiskStream::readFromFile(float* const* destinations, unsigned int numDestinations,
                                        uint64_t numFrames) noexcept
{
    ScopedLock const guard(readerLock);
    if (!heldInFile.load())
        return ring.Read(destinations, numDestinations, numFrames);
    // A channel that no output plays goes to the ring's memory, which holds
    // nothing to keep while the frames are left in the file.
    for (unsigned int c = 0; c < fileNumChannels; ++c)
        fileReadTargets[c] = c < numDestinations && destinations[c] != nullptr ? destinations[c] : ring.GetChannel(c);
    bool const ok = reader != nullptr && reader->ReadSamples(fileReadTargets.Data(), numFrames,
                                                             diskPosition.load() - ring.GetNumHeldFrames());
    if (!ok) {
        // As a failed read into the ring: silence, never stale samples.
        for (unsigned int c = 0; c < std::min(numDestinations, fileNumChannels); ++c)
            if (destinations[c] != nullptr)
                std::fill_n(destinations[c], numFrames, 0.0f);
        FlagDiagnostic(readError);
    }
    return ring.Release(numFrames);
}

uint64_t PlayerDiskStream::getRemainingSamplesInAudioFile()
{
    uint64_t const position = diskPosition.load();
    if (position > segmentEnd) {
        FlagDiagnostic(remainingBug);
        return 0;
    }
    return segmentEnd - position;
}

uint64_t PlayerDiskStream::getNumSamplesToReadFromDisk(uint64_t remaining, bool looping)
{
    uint64_t count = std::min(ring.GetNumFreeFrames(), maxFramesPerRead);
    if (!looping)
        count = std::min(count, remaining);
    if (isReadingTooFast(looping)) {
        FlagDiagnostic(readingTooFast);
        return 0;
    }
    return count;
}

// The frames the audio side has taken of the current pass, as the disk side
// sees them, must match the play counter within ten blocks.
bool PlayerDiskStream::isReadingTooFast(bool looping) const noexcept
{
    int64_t consumed = static_cast<int64_t>(diskPosition.load()) - static_cast<int64_t>(segmentStart) -
                       static_cast<int64_t>(ring.GetNumHeldFrames());
    int64_t const length = static_cast<int64_t>(segmentEnd - segmentStart);
    if (looping && length > 0)
        consumed = ((consumed % length) + length) % length;
    int64_t const margin = 10 * static_cast<int64_t>(blockSizeForChecks.load());
    return consumed - margin > static_cast<int64_t>(owner.FramesPlayedOfPass());
}

void PlayerDiskStream::RestartIfEmpty()
{
    ScopedLock const guard(readerLock);
    ring.RestartIfEmpty();
}

void PlayerDiskStream::SetSegment(uint64_t first, uint64_t end, bool wholeFile)
{
    ScopedLock const guard(readerLock);
    setSegment(first, end, wholeFile);
}

bool PlayerDiskStream::TrySetSegment(uint64_t first, uint64_t end, bool wholeFile) noexcept
{
    if (!readerLock.TryEnter())
        return false;
    AdoptedLock const guard(readerLock);
    setSegment(first, end, wholeFile);
    return true;
}

void PlayerDiskStream::setSegment(uint64_t first, uint64_t end, bool wholeFile) noexcept
{
    if (diskPosition.load() > segmentEnd)
        FlagDiagnostic(remainingBug);
    // Frames read from frame 0 into ring index 0 on, never overwritten and
    // never mixed with a loop's second pass, can be played again.
    bool const keepPrefetched =
        wholeFile && !ring.HasWrapped() && segmentStart == 0 && diskPosition.load() == ring.GetWriteIndex();
    if (keepPrefetched) {
        // Frames that were left in the file are not in the ring's memory:
        // all of them are read from the file again.
        if (leftInFileSinceReset)
            heldInFile.store(true);
        ring.RewindToStart();
    } else {
        ring.Reset();
        heldInFile.store(false);
        leftInFileSinceReset = false;
        diskPosition.store(first);
    }
    segmentStart = first;
    segmentEnd = end;
}

void PlayerDiskStream::SwapReader(std::unique_ptr<AudioFileReader>& other, String name)
{
    ScopedLock const guard(readerLock);
    if (other != nullptr) {
        // Only grows, so that a refusal of the ring leaves the targets fit for the current file.
        fileReadTargets.Resize(std::max<size_t>(fileReadTargets.Size(), other->GetNumChannels()));
        ring.GrowToChannels(other->GetNumChannels());
    }
    ring.Reset();
    heldInFile.store(false);
    leftInFileSinceReset = false;
    diskPosition.store(0);
    reader.swap(other);
    fileName = std::move(name);
    fileLength = reader == nullptr ? 0 : reader->GetLengthInSamples();
    fileNumChannels = reader == nullptr ? 0 : reader->GetNumChannels();
    segmentStart = 0;
    segmentEnd = fileLength;
}

PlayerDiskStream::FileSummary PlayerDiskStream::DescribeFile() const
{
    ScopedLock const guard(readerLock);
    FileSummary summary;
    summary.name = fileName;
    if (reader == nullptr)
        return summary;
    summary.open = true;
    summary.numChannels = fileNumChannels;
    summary.lengthInMilliseconds = reader->GetLengthInMilliseconds();
    summary.format = reader->GetMetadata().ToString();
    return summary;
}

AudioFilesMetadata const& PlayerDiskStream::GetFileMetadata() const noexcept
{
    return reader->GetMetadata();
}

void PlayerDiskStream::logDiagnostics()
{
    uint32_t const flagged = diagnostics.exchange(0);
    if (flagged == 0)
        return;
    if (flagged & remainingBug)
        ConsoleLog::Print(String("AudioFilePlayer::getRemainingSamplesInAudioFile() : bug ? "));
    if (flagged & readingTooFast)
        ConsoleLog::Print(String("AudioFilePlayer::getNumSamplesToReadFromDisk() : too fast ? "));
    if (flagged & processBug1)
        ConsoleLog::Print(String("AudioFilePlayer::Process bug 1 ?"));
    if (flagged & processBug3)
        ConsoleLog::Print(String("AudioFilePlayer::Process bug 3 ?"));
    if (flagged & readError) {
        String name;
        {
            ScopedLock const guard(readerLock);
            name = fileName;
        }
        ConsoleLog::Print("AudioFilePlayer::readSamplesFromDisk() Error reading samples in " + name);
    }
    if (flagged & listenerError)
        ConsoleLog::Print(String("AudioFilePlayer: a listener raised an exception"));
    if (flagged & openRequestLost)
        ConsoleLog::Print(String("AudioFilePlayer: a file to open was dropped (name too long, or too many at once)"));
}

} // namespace kvx
