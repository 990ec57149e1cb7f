#include "dsp/AudioFilePlayer.h"

#include "audiofiles/AudioFileReader.h"
#include "common/Exception.h"
#include "common/Exceptions.h"
#include "common/StringFormatting.h"
#include "concurrency/AdoptedLock.h"
#include "concurrency/ScopedLock.h"
#include "files/File.h"
#include "math/Array.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <utility>

namespace kvx {

namespace {

constexpr double fillLevelToWake = 75.0;
constexpr double fillReportStep = 2.0;
constexpr double progressReportStep = 0.5;

unsigned long clampBufferSize(unsigned long requested)
{
    return std::clamp(requested, AudioFilePlayer::minBufferSize, AudioFilePlayer::maxBufferSize);
}

} // namespace

AudioFilePlayer::AudioFilePlayer(unsigned int channels, unsigned long bufferSize, ReaderFactory readerFactory)
    : AudioProcessorWithOscInAudioInterrupt(0, channels + 1),
      numChannels(channels),
      makeReader(readerFactory ? std::move(readerFactory) : ReaderFactory(&AudioFilePlayer::createReaderFor)),
      playerLevel(*this, playerRoutes()),
      disk(diskOwner, channels, clampBufferSize(bufferSize))
{
    destinations.Resize(channels);
    enterMatchedAddresses();
    addRouteLevel(playerLevel);
    disk.StartBuffering();
}

AudioFilePlayer::~AudioFilePlayer()
{
    disk.SignalBufferingToStop();
    playing.store(false);
    listeners.Clear();
    disk.StopBuffering();
}

void AudioFilePlayer::Stop() noexcept
{
    playing.store(false);
}

void AudioFilePlayer::AddListener(Listener* listener)
{
    listeners.Add(listener);
}

void AudioFilePlayer::RemoveListener(Listener* listener)
{
    listeners.Remove(listener);
}

void AudioFilePlayer::setMaxBlockSize(unsigned int newMaxBlockSize)
{
    disk.SetBlockSize(newMaxBlockSize);
}

// Plain reads: the player streams each byte once, through a staging buffer
// that stays in the cache, while a map costs the system a fault for every
// page of the file the first time it is touched (several times the cost of
// the read's copy on a virtual machine).
std::unique_ptr<AudioFileReader> AudioFilePlayer::createReaderFor(File const& file)
{
    return AudioFileReader::CreateReaderFor(file, InterleavedSampleData::Mapping::never);
}

SourceLineInfo AudioFilePlayer::sourceLocation(unsigned long line, char const* function)
{
    return SourceLineInfo("KvxAudioFilePlayer", line, function);
}

void AudioFilePlayer::throwNoOpenFile(unsigned long line, char const* function)
{
    throw Exception(String("No open file"), sourceLocation(line, function), true, false);
}

bool AudioFilePlayer::onAudioStep() const noexcept
{
    return queueRunner.load() == std::this_thread::get_id();
}

void AudioFilePlayer::openRequested(String const& name)
{
    try {
        openFromMessage(name);
    } catch (std::exception const& failure) {
        SendError("when opening " + name.Quoted('"') + ". Reason: " + String(failure.what()));
    }
}

// Audio side

void AudioFilePlayer::Process(AudioBufferBase<float>& out, AudioBufferBase<float> const&)
{
    Process(out);
}

// Audio thread, in real time: no allocation, no disk access, no waiting for
// a lock. Offline, the step waits for the transport and for the disk instead,
// so that every frame is played.
void AudioFilePlayer::Process(AudioBufferBase<float>& out)
{
    bool const outputWasSilent = out.IsCleared();
    bool const offline = IsRenderingOffline();
    if (offline)
        transportLock.Enter();
    else if (!transportLock.TryEnter()) {
        // A control operation on another thread is changing the transport:
        // this block is silent and the position output holds still.
        silenceChannels(out, 0, outputWasSilent);
        writeConstantPosition(out, lastPositionMs);
        return;
    }
    AdoptedLock const transport(transportLock);

    if (pending.waiting && !trySetUpPendingSegment(out, outputWasSilent))
        return;
    if (!playing.load()) {
        silenceChannels(out, 0, outputWasSilent);
        uint64_t const position = std::min(disk.GetSegmentStart() + playCounter.load(), disk.GetSegmentEnd());
        writeConstantPosition(out, framesToMs(position));
        return;
    }
    if (loop.load()) {
        playLooping(out, outputWasSilent);
        return;
    }

    uint64_t const length = segmentLength.load();
    uint64_t const before = playCounter.load();
    if (before >= length) {
        endOfSegment(out);
        return;
    }
    uint64_t const wanted = std::min<uint64_t>(out.GetNumSamples(), length - before);
    if (offline)
        waitForDisk(wanted);
    uint64_t const played = getSamplesFromBuffer(out, wanted, outputWasSilent);
    uint64_t const after = before + played;
    playCounter.store(after);
    playedTotal.fetch_add(played);
    notifyMarkersInRange(disk.GetSegmentStart() + before, disk.GetSegmentStart() + after);
    writePositionRamp(out, disk.GetSegmentStart() + before, disk.GetSegmentStart() + after);
    reportProgressOfCounter(after, length);
}

// The first block after the segment's last frame.
void AudioFilePlayer::endOfSegment(AudioBufferBase<float>& out)
{
    out.Zero();
    if (disk.GetDiskPosition() < disk.GetSegmentEnd())
        disk.FlagDiagnostic(PlayerDiskStream::processBug1);
    uint64_t const length = segmentLength.load();
    if (playCounter.load() > length + disk.GetBlockSize())
        disk.FlagDiagnostic(PlayerDiskStream::processBug3);
    reportEndOfFile();
    playing.store(false);
    writeConstantPosition(out, framesToMs(disk.GetSegmentEnd()));
    reportProgressOfCounter(playCounter.load(), length);
}

void AudioFilePlayer::playLooping(AudioBufferBase<float>& out, bool outputWasSilent)
{
    uint64_t const length = segmentLength.load();
    uint64_t const before = playCounter.load();
    if (IsRenderingOffline())
        waitForDisk(out.GetNumSamples());
    uint64_t const played = getSamplesFromBuffer(out, out.GetNumSamples(), outputWasSilent);
    writeLoopPositions(out, before, played);

    // The frames of one block may span the end of the segment, even several
    // passes of a short one: each pass reports its own markers.
    uint64_t counter = before;
    bool newPass = false;
    for (uint64_t left = played; left > 0 && length > 0;) {
        uint64_t const span = std::min(left, length - counter);
        notifyMarkersInRange(disk.GetSegmentStart() + counter, disk.GetSegmentStart() + counter + span);
        counter += span;
        left -= span;
        if (counter == length) {
            counter = 0;
            newPass = true;
        }
    }
    playCounter.store(counter);
    playedTotal.fetch_add(played);
    if (newPass)
        reportProgress(0.0, true);
    else
        reportProgressOfCounter(counter, length);
}

uint64_t AudioFilePlayer::getSamplesFromBuffer(AudioBufferBase<float>& out, uint64_t numFrames, bool outputWasSilent)
{
    uint64_t const blockSize = out.GetNumSamples();
    unsigned int const numPlayed = std::min({disk.GetFileNumChannels(), numChannels, out.GetNumChannels()});
    for (unsigned int c = 0; c < numPlayed; ++c)
        destinations[c] = IsOutletConnected(c) ? out.GetWritePointer(c) : nullptr;

    uint64_t const played = disk.Read(destinations.Data(), numPlayed, numFrames);
    // Frames the disk side has not delivered yet, and frames past the end of
    // the segment, are silence: never what the ring held a lap before.
    if (played < blockSize)
        for (unsigned int c = 0; c < numPlayed; ++c)
            if (destinations[c] != nullptr)
                Array::Fill(destinations[c] + played, 0.0f, static_cast<unsigned long>(blockSize - played));
    silenceChannels(out, numPlayed, outputWasSilent);

    double const level = disk.GetFillLevel();
    // Offline the buffering thread does not read: waking it would cost a
    // context switch every block.
    if (level <= fillLevelToWake && !IsRenderingOffline())
        disk.NotifyWithoutWaiting();
    reportFillLevel(level);
    return played;
}

// Offline only: the disk step runs here, after the read the buffering thread
// may be in, until the ring holds the block's frames or the disk has no more.
void AudioFilePlayer::waitForDisk(uint64_t numFrames)
{
    for (uint64_t held = disk.GetNumHeldFrames(); held < numFrames;) {
        // Under both locks: neither side of the ring is moving.
        disk.RestartIfEmpty();
        disk.ReadFromDisk();
        uint64_t const now = disk.GetNumHeldFrames();
        if (now == held)
            return;
        held = now;
    }
}

void AudioFilePlayer::notifyMarkersInRange(uint64_t from, uint64_t to)
{
    markers.ForEachInRange(from, to, [this](std::shared_ptr<OscBundle const> const& report) { sendToDump(report); });
}

void AudioFilePlayer::silenceChannels(AudioBufferBase<float>& out, unsigned int first, bool outputWasSilent) noexcept
{
    if (outputWasSilent)
        return;
    unsigned int const last = std::min(numChannels, out.GetNumChannels());
    for (unsigned int c = first; c < last; ++c)
        if (float* const samples = out.GetWritePointer(c))
            Array::Fill(samples, 0.0f, static_cast<unsigned long>(out.GetNumSamples()));
}

float* AudioFilePlayer::positionOutput(AudioBufferBase<float>& out) noexcept
{
    if (out.GetNumChannels() <= numChannels || out.GetNumSamples() == 0 || !IsOutletConnected(numChannels))
        return nullptr;
    return out.GetWritePointer(numChannels);
}

void AudioFilePlayer::writeConstantPosition(AudioBufferBase<float>& out, float ms) noexcept
{
    if (float* const position = positionOutput(out)) {
        Array::Fill(position, ms, static_cast<unsigned long>(out.GetNumSamples()));
        lastPositionMs = ms;
    }
}

// From the position before the block to the position after it, the last
// sample exactly at the latter.
void AudioFilePlayer::writePositionRamp(AudioBufferBase<float>& out, uint64_t fromFrame, uint64_t toFrame) noexcept
{
    float* const position = positionOutput(out);
    if (position == nullptr)
        return;
    uint64_t const n = out.GetNumSamples();
    double const sampleRate = GetSamplerate();
    double const start = static_cast<double>(fromFrame) * 1000.0 / sampleRate;
    double const end = static_cast<double>(toFrame) * 1000.0 / sampleRate;
    for (uint64_t i = 0; i + 1 < n; ++i)
        position[i] = static_cast<float>(start + static_cast<double>(i) * (end - start) / static_cast<double>(n - 1));
    position[n - 1] = static_cast<float>(end);
    lastPositionMs = position[n - 1];
}

// Frame by frame, back to the segment's start after its end; frames not
// delivered yet hold the position.
void AudioFilePlayer::writeLoopPositions(AudioBufferBase<float>& out, uint64_t firstCount, uint64_t numPlayed) noexcept
{
    float* const position = positionOutput(out);
    if (position == nullptr)
        return;
    uint64_t const length = segmentLength.load();
    uint64_t counter = firstCount;
    for (uint64_t i = 0; i < out.GetNumSamples(); ++i) {
        position[i] = framesToMs(disk.GetSegmentStart() + counter);
        if (i < numPlayed && length > 0 && ++counter == length)
            counter = 0;
    }
    lastPositionMs = position[out.GetNumSamples() - 1];
}

float AudioFilePlayer::framesToMs(uint64_t frames) const noexcept
{
    return static_cast<float>(static_cast<double>(frames) * 1000.0 / GetSamplerate());
}

// A start or seek of the audio step found the buffering thread reading: this
// block tries again, and is silent when it cannot set the segment up either.
bool AudioFilePlayer::trySetUpPendingSegment(AudioBufferBase<float>& out, bool outputWasSilent)
{
    if (applyPendingSegment(IsRenderingOffline()))
        return true;
    silenceChannels(out, 0, outputWasSilent);
    writeConstantPosition(out, lastPositionMs);
    return false;
}

// Audio thread: queued messages run between two blocks, the player's open,
// start and seek among them. While a control operation on another thread
// holds the transport, they wait for the next block instead.
void AudioFilePlayer::enterAudioCallback()
{
    if (IsRenderingOffline())
        transportLock.Enter();
    else if (!transportLock.TryEnter())
        return;
    AdoptedLock const transport(transportLock);
    queueRunner.store(std::this_thread::get_id());
    AudioProcessorWithOscInAudioInterrupt::enterAudioCallback();
    queueRunner.store(std::thread::id());
}

// Transport

void AudioFilePlayer::PlayWhole()
{
    playing.store(false);
    ScopedLock const transport(transportLock);
    if (!disk.HasFile())
        throwNoOpenFile(__LINE__, __PRETTY_FUNCTION__);
    startSegment(0, disk.GetFileLength(), true);
}

void AudioFilePlayer::Seek(double ms)
{
    playing.store(false);
    ScopedLock const transport(transportLock);
    if (!disk.HasFile())
        throwNoOpenFile(__LINE__, __PRETTY_FUNCTION__);
    double const start = std::max(0.0, ms);
    if (start == 0.0) {
        PlayWhole();
        return;
    }
    playFrom(msToFrame(start), disk.GetFileLength());
}

void AudioFilePlayer::Seek(double ms1, double ms2)
{
    playing.store(false);
    ScopedLock const transport(transportLock);
    if (!disk.HasFile())
        throwNoOpenFile(__LINE__, __PRETTY_FUNCTION__);
    uint64_t const frame1 = msToFrame(std::max(0.0, ms1));
    uint64_t const frame2 = msToFrame(std::max(0.0, ms2));
    playFrom(std::min(frame1, frame2), std::max(frame1, frame2));
}

void AudioFilePlayer::SeekMarker(uint64_t identifier)
{
    constexpr auto largest = std::numeric_limits<decltype(AudioFilesMetadata::Marker::identifier)>::max();
    if (identifier > largest)
        throw Exception("no marker with ID " + String(identifier).Quoted('"') + ": marker IDs go from 0 to " + String(largest),
                        sourceLocation(__LINE__, __PRETTY_FUNCTION__), true, false);
    ScopedLock const transport(transportLock);
    uint64_t position = 0;
    auto const matches = [identifier](AudioFilesMetadata::Marker const& marker) {
        return marker.identifier == identifier;
    };
    if (!findMarker(matches, position))
        throw Exception("no marker with ID " + String(identifier).Quoted('"'), sourceLocation(__LINE__, __PRETTY_FUNCTION__),
                        true, false);
    seekToMarkerAt(position);
}

void AudioFilePlayer::SeekMarker(String const& label)
{
    ScopedLock const transport(transportLock);
    uint64_t position = 0;
    auto const matches = [&label](AudioFilesMetadata::Marker const& marker) {
        return marker.label.EqualsIgnoreCase(label);
    };
    if (!findMarker(matches, position))
        throw Exception("no marker with label " + label.Quoted('"'), sourceLocation(__LINE__, __PRETTY_FUNCTION__),
                        true, false);
    seekToMarkerAt(position);
}

// The first marker in stored order that matches; throws without a file or
// without any marker. The transport lock is held: the reader stays.
template <typename Matches>
bool AudioFilePlayer::findMarker(Matches&& matches, uint64_t& position) const
{
    if (!disk.HasFile())
        throwNoOpenFile(__LINE__, __PRETTY_FUNCTION__);
    AudioFilesMetadata const& metadata = disk.GetFileMetadata();
    if (metadata.GetNumMarkers() == 0)
        throw Exception(String("there is no marker"), sourceLocation(__LINE__, __PRETTY_FUNCTION__), true, false);
    for (size_t i = 0; i < metadata.GetNumMarkers(); ++i) {
        AudioFilesMetadata::Marker const marker = metadata.GetMarker(i);
        if (matches(marker)) {
            position = marker.position;
            return true;
        }
    }
    return false;
}

// By frame: a detour through milliseconds can land one frame early.
void AudioFilePlayer::seekToMarkerAt(uint64_t position)
{
    playing.store(false);
    if (position == 0) {
        PlayWhole();
        return;
    }
    playFrom(std::min(position, disk.GetFileLength()), disk.GetFileLength());
}

void AudioFilePlayer::playFrom(uint64_t firstFrame, uint64_t endFrame)
{
    ScopedLock const transport(transportLock);
    startSegment(firstFrame, endFrame, false);
}

// A control thread sets the segment up and reads its first frames at once.
// The audio step neither waits for the reader lock nor reads (unless the host
// renders offline): the blocks set the segment up as soon as they get the
// lock, and the buffering thread reads.
void AudioFilePlayer::startSegment(uint64_t firstFrame, uint64_t endFrame, bool wholeFile)
{
    pending = PendingSegment{firstFrame, endFrame, wholeFile, true};
    if (onAudioStep() && !IsRenderingOffline()) {
        applyPendingSegment(false);
        reportProgress(0.0, true);
        disk.NotifyWithoutWaiting();
        playing.store(true);
        return;
    }
    applyPendingSegment(true);
    reportProgress(0.0, true);
    disk.ReadFromDisk();
    playing.store(true);
}

// The disk side first, so that a try refused leaves the transport as it was.
bool AudioFilePlayer::applyPendingSegment(bool wait)
{
    if (wait)
        disk.SetSegment(pending.first, pending.end, pending.wholeFile);
    else if (!disk.TrySetSegment(pending.first, pending.end, pending.wholeFile))
        return false;
    pending.waiting = false;
    segmentLength.store(pending.end - pending.first);
    playCounter.store(0);
    if (pending.wholeFile)
        playedTotal.store(0);
    lastProgress = 0.0;
    return true;
}

uint64_t AudioFilePlayer::msToFrame(double ms) const noexcept
{
    double const frame = std::trunc(ms * 0.001 * GetSamplerate());
    // Also catches infinities, before the conversion could overflow.
    if (!(frame < static_cast<double>(disk.GetFileLength())))
        return disk.GetFileLength();
    return static_cast<uint64_t>(frame);
}

void AudioFilePlayer::resume()
{
    uint64_t const counter = playCounter.load();
    if (counter > 0 && counter < segmentLength.load())
        playing.store(true);
    else
        PlayWhole();
}

void AudioFilePlayer::switchPlayback()
{
    if (playing.load())
        playing.store(false);
    else
        resume();
}

void AudioFilePlayer::OpenAudioFile(File const& file)
{
    std::unique_ptr<AudioFileReader> opened = makeReader(file);
    if (opened == nullptr)
        throw exceptions::UnsupportedFile(file, sourceLocation(__LINE__, __PRETTY_FUNCTION__));
    // Everything that can fail is done before the current file is touched.
    PlayerMarkerReports newMarkers(opened->GetMetadata());
    String newName = opened->GetFileName();
    std::shared_ptr<OscBundle const> newDump = makeMetadataDump(newName, opened->GetMetadata());
    double const fileRate = opened->GetSamplerate();
    uint64_t const fileLength = opened->GetLengthInSamples();
    uint64_t const missingFrames = opened->GetMissingFrames();
    StringArray const warnings = opened->GetWarnings();
    {
        ScopedLock const transport(transportLock);
        disk.SwapReader(opened, std::move(newName));
        resetTransport(newDump, newMarkers);
    }
    // The previous reader, now in opened, closes its file outside the locks.
    opened.reset();

    if (fileRate != GetSamplerate())
        SendWarning("sampling rate in " + file.GetFullPathName().Quoted('"') + " (" +
                    StringFormatting::MakeHumanReadableSamplerate(fileRate) + ")" +
                    " differs from the host current samplerate " + " (" +
                    StringFormatting::MakeHumanReadableSamplerate(GetSamplerate()) + ")");
    if (missingFrames > 0)
        SendWarning(file.GetFullPathName().Quoted('"') + " ends before its header says: it holds " + String(fileLength) +
                    " of the " + String(fileLength + missingFrames) + " frames announced, and plays to its real end");
    for (String const& warning : warnings)
        SendWarning(file.GetFullPathName().Quoted('"') + " " + warning);
    disk.Notify();
    dumpMetadata();
}

// The state "no file": what an empty file name restores.
void AudioFilePlayer::closeAudioFile()
{
    std::unique_ptr<AudioFileReader> closed;
    PlayerMarkerReports noMarkers;
    std::shared_ptr<OscBundle const> noDump;
    {
        ScopedLock const transport(transportLock);
        disk.SwapReader(closed, String());
        resetTransport(noDump, noMarkers);
    }
}

void AudioFilePlayer::resetTransport(std::shared_ptr<OscBundle const>& dump, PlayerMarkerReports& newMarkers) noexcept
{
    playing.store(false);
    pending.waiting = false;
    segmentLength.store(0);
    playCounter.store(0);
    playedTotal.store(0);
    lastProgress = 0.0;
    markers.SwapWith(newMarkers);
    metadataDump.swap(dump);
}

// Reports

template <typename Call>
void AudioFilePlayer::callListeners(Call&& call) noexcept
{
    listeners.ForEach([this, &call](Listener& listener) {
        try {
            call(listener);
        } catch (...) {
            // A report must not undo the step that made it, least of all on the
            // audio thread; the buffering thread logs it.
            disk.FlagDiagnostic(PlayerDiskStream::listenerError);
        }
    });
}

void AudioFilePlayer::reportProgress(double percent, bool always)
{
    if (!always && percent - lastProgress < progressReportStep)
        return;
    lastProgress = percent;
    callListeners([percent](Listener& listener) { listener.Progress(percent); });
}

// 0 and 100 at every block where they hold; in between, steps of half a point.
void AudioFilePlayer::reportProgressOfCounter(uint64_t counter, uint64_t length)
{
    double const percent = length == 0 ? 0.0 : static_cast<double>(counter) * 100.0 / static_cast<double>(length);
    reportProgress(percent, percent == 0.0 || percent == 100.0);
}

// 0 and 100 whenever they hold; in between, changes of two points.
void AudioFilePlayer::reportFillLevel(double percent)
{
    bool const bounds = percent == 0.0 || percent == 100.0;
    if (!bounds && std::fabs(percent - lastFillLevel.load()) < fillReportStep)
        return;
    lastFillLevel.store(percent);
    callListeners([percent](Listener& listener) { listener.BufferingChanged(percent); });
}

void AudioFilePlayer::reportEndOfFile()
{
    callListeners([](Listener& listener) { listener.EndOfAudioFile(); });
}

void AudioFilePlayer::sendToDump(std::shared_ptr<OscBundle const> const& bundle)
{
    callListeners([&bundle](Listener& listener) { listener.SharedForDump(bundle); });
}

void AudioFilePlayer::sendToDump(OscAddressPattern const& address, float value)
{
    callListeners([&address, value](Listener& listener) { listener.NumberForDump(address, value); });
}

} // namespace kvx
