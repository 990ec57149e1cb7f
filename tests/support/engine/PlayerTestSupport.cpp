/*
 * Builds the player tests' fixtures: sound files whose samples come from a hash of frame and
 * channel, recorders for the player's reports and the host's console, and a reader the test can
 * hold up, slow down or make fail. RecordingListener, RecordingHost and ReaderControl each guard
 * their state with a mutex, so any thread may report while the test reads the copies they hand
 * out. A ReaderControl is shared between the test and every InstrumentedReader that TestPlayer's
 * factory makes. Each read calls beginRead before the inner reader runs and endRead after it,
 * which lets the test gate, delay or fail reads and see which frames were asked for. appendBlocks
 * and runBlocks drive Perform and collect every output channel.
 */
#include "PlayerTestSupport.h"

#include "SoundFileFixtures.h"
#include "TestEnvironment.h"
#include "files/File.h"
#include "files/FileReader.h"
#include "osc/OscBundle.h"
#include "osc/OscMessage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace player_test {

// Mixes frame and channel with multiplies and xor-shifts, then maps the result into 100..32099.
// The value is therefore always positive and nonzero, and it fits int16 without wrapping.
int16_t sampleValue(uint64_t frame, unsigned int channel)
{
    uint64_t x = frame * 0x9E3779B97F4A7C15ull + channel * 0xC2B2AE3D27D4EB4Full;
    x ^= x >> 29;
    x *= 0xBF58476D1CE4E5B9ull;
    x ^= x >> 32;
    return static_cast<int16_t>(x % 32000 + 100);
}

float expectedSample(uint64_t frame, unsigned int channel)
{
    // Scales by 32768, so the smallest value, 100, becomes about 0.00305 and the largest, 32099,
    // about 0.9796.
    return static_cast<float>(sampleValue(frame, channel)) / 32768.0f;
}

std::filesystem::path writeSoundFile(std::filesystem::path const& path, unsigned int channels, uint64_t frames,
                                     unsigned int sampleRate)
{
    // Interleaved frames, each sample low byte first, which is what sox's -L flag reads. For
    // example, 0x1234 is pushed as 0x34 and then 0x12.
    std::string raw;
    raw.reserve(static_cast<size_t>(frames * channels * 2));
    for (uint64_t f = 0; f < frames; ++f) {
        for (unsigned int c = 0; c < channels; ++c) {
            auto const value = static_cast<uint16_t>(sampleValue(f, c));
            raw.push_back(static_cast<char>(value & 0xff));
            raw.push_back(static_cast<char>(value >> 8));
        }
    }
    // The raw input sits beside the target and is removed once sox has run; sox picks the output
    // format from the target's extension.
    std::filesystem::path const rawPath = path.string() + ".raw";
    testing_support::writeFile(rawPath, raw);
    std::string const command = "sox -t raw -r " + std::to_string(sampleRate) + " -e signed-integer -b 16 -c " +
                                std::to_string(channels) + " -L '" + rawPath.string() + "' '" + path.string() +
                                "' >/dev/null 2>&1";
    // EXPECT rather than ASSERT, so the path is returned even when sox fails.
    EXPECT_EQ(testing_support::runCommand(command), 0) << command;
    std::filesystem::remove(rawPath);
    return path;
}

// sox writes the AIFF file; no tool writes markers, so our MARK chunk is
// appended and the FORM size patched.
std::string writeAiffWithMarkers(std::filesystem::path const& path, unsigned int channels, uint64_t frames,
                                 std::vector<Marker> const& markers)
{
    writeSoundFile(path, channels, frames, 48000);
    fixtures::Bytes file;
    std::string const bytes = testing_support::readFile(path);
    file.data.assign(bytes.begin(), bytes.end());
    fixtures::Bytes body;
    // MARK body: the marker count, then for each marker its id, its position and a length-prefixed
    // label. A label of even length plus its length byte is odd, so a zero pads it; "ab" takes 1 +
    // 2 + 1 = 4 bytes.
    body.be16(static_cast<unsigned>(markers.size()));
    for (Marker const& marker : markers) {
        body.be16(marker.id).be32(marker.position).u8(static_cast<unsigned>(marker.label.size())).text(marker.label);
        if (marker.label.size() % 2 == 0)
            body.u8(0);
    }
    // Appends the id, the body's size and the body, plus a pad byte when the body is odd.
    file.aiffChunk("MARK", body);
    // The FORM size at offset 4 counts everything after the "FORM" id and the size field itself,
    // so it is the file's length minus 8.
    file.patchBe32(4, static_cast<uint32_t>(file.size() - 8));
    file.writeTo(path);
    return path.string();
}

void RecordingListener::EndOfAudioFile()
{
    add({Report::end, 0.0, {}});
}

void RecordingListener::Progress(double percent)
{
    add({Report::progress, percent, {}});
}

void RecordingListener::BufferingChanged(double percent)
{
    add({Report::buffering, percent, {}});
}

void RecordingListener::MessageForDump(kvx::OscBundle const& bundle)
{
    Report report{Report::dump, 0.0, {}};
    // The bundle is turned into text at once, so the report keeps only strings and not the bundle.
    kvx::StringArray const lines = bundle.ToStringArray();
    for (unsigned long i = 0; i < lines.Size(); ++i)
        report.messages.push_back(lines[i].ToStdString());
    add(std::move(report));
}

void RecordingListener::add(Report report)
{
    {
        std::lock_guard<std::mutex> const lock(mutex);
        recorded.push_back(std::move(report));
    }
    // Notifying after the push wakes waitForFillLevel, which then sees the new report.
    added.notify_all();
}

void RecordingListener::waitForFillLevel(double percent)
{
    std::unique_lock<std::mutex> lock(mutex);
    // The predicate scans every recorded report, so a level reported before the call also
    // satisfies it. There is no timeout: a level that is never reached blocks forever.
    added.wait(lock, [&] {
        return std::any_of(recorded.begin(), recorded.end(), [percent](Report const& report) {
            return report.kind == Report::buffering && report.value >= percent;
        });
    });
}

std::vector<RecordingListener::Report> RecordingListener::reports() const
{
    std::lock_guard<std::mutex> const lock(mutex);
    // A copy taken under the lock lets callers iterate without holding the mutex.
    return recorded;
}

std::vector<double> RecordingListener::values(Report::Kind kind) const
{
    std::vector<double> found;
    for (Report const& report : reports())
        if (report.kind == kind)
            found.push_back(report.value);
    return found;
}

int RecordingListener::count(Report::Kind kind) const
{
    return static_cast<int>(values(kind).size());
}

std::vector<std::string> RecordingListener::dumpedMessages() const
{
    std::vector<std::string> messages;
    for (Report const& report : reports())
        messages.insert(messages.end(), report.messages.begin(), report.messages.end());
    return messages;
}

std::vector<std::string> RecordingListener::dumpedMessages(std::string const& address) const
{
    std::vector<std::string> found;
    // Either the whole text is the address, or the text starts with the address and a space. That
    // keeps "/foo" from matching "/foobar 1".
    for (std::string const& message : dumpedMessages())
        if (message == address || message.rfind(address + " ", 0) == 0)
            found.push_back(message);
    return found;
}

void RecordingListener::clear()
{
    std::lock_guard<std::mutex> const lock(mutex);
    recorded.clear();
}

void RecordingHost::Post(kvx::HostNotifier const&, kvx::HostNotifier::Notification const& kind,
                         kvx::String const& text)
{
    static char const* const names[] = {"message", "warning", "error", "bug"};
    std::lock_guard<std::mutex> const lock(mutex);
    // Indexes the name table by the notification's integer value and records "kind: text".
    recorded.push_back(std::string(names[static_cast<int>(kind)]) + ": " + text.ToStdString());
}

std::vector<std::string> RecordingHost::posts() const
{
    std::lock_guard<std::mutex> const lock(mutex);
    return recorded;
}

void ReaderControl::closeGate(std::thread::id exempt)
{
    std::lock_guard<std::mutex> const lock(mutex);
    gateOpen = false;
    // Reads from the exempt thread pass a closed gate; the test usually names its own thread here.
    exemptThread = exempt;
}

void ReaderControl::openGate()
{
    {
        std::lock_guard<std::mutex> const lock(mutex);
        gateOpen = true;
    }
    // Wakes every read that beginRead parked at the gate.
    changed.notify_all();
}

void ReaderControl::waitUntilAReadWaits()
{
    std::unique_lock<std::mutex> lock(mutex);
    // beginRead notifies the same condition variable when it raises waitingReads, so this returns
    // as soon as one read is parked.
    changed.wait(lock, [this] { return waitingReads > 0; });
}

bool ReaderControl::aReadWaits() const
{
    std::lock_guard<std::mutex> const lock(mutex);
    return waitingReads > 0;
}

void ReaderControl::setDelay(std::chrono::milliseconds perRead)
{
    std::lock_guard<std::mutex> const lock(mutex);
    delay = perRead;
}

void ReaderControl::setFailing(bool fail)
{
    std::lock_guard<std::mutex> const lock(mutex);
    failing = fail;
}

std::vector<std::pair<uint64_t, uint64_t>> ReaderControl::reads() const
{
    std::lock_guard<std::mutex> const lock(mutex);
    return recordedReads;
}

bool ReaderControl::readerDestroyedWhileReading() const
{
    std::lock_guard<std::mutex> const lock(mutex);
    return destroyedWhileReading;
}

int ReaderControl::readersDestroyed() const
{
    std::lock_guard<std::mutex> const lock(mutex);
    return destroyed;
}

bool ReaderControl::beginRead(uint64_t start, uint64_t count)
{
    std::chrono::milliseconds pause{0};
    {
        std::unique_lock<std::mutex> lock(mutex);
        // Counted before the gate, so destroying a reader while one of its reads waits there is
        // flagged as destroyed while reading. Every read is recorded, including reads that then
        // fail.
        ++readsInProgress;
        recordedReads.emplace_back(start, count);
        if (!gateOpen && std::this_thread::get_id() != exemptThread) {
            ++waitingReads;
            changed.notify_all();
            changed.wait(lock, [this] { return gateOpen; });
            --waitingReads;
        }
        // The delay and the failure flag are read after the gate, so settings changed while a read
        // waited take effect for it.
        pause = delay;
        // A failing read returns without the delay; its caller still calls endRead.
        if (failing)
            return false;
    }
    // The slow disk: the reader holds the player's reader lock meanwhile.
    if (pause.count() > 0)
        std::this_thread::sleep_for(pause);
    return true;
}

void ReaderControl::endRead()
{
    std::lock_guard<std::mutex> const lock(mutex);
    --readsInProgress;
}

void ReaderControl::readerDestroyed()
{
    std::lock_guard<std::mutex> const lock(mutex);
    ++destroyed;
    // Records whether any read was still between beginRead and endRead when the reader went away.
    if (readsInProgress != 0)
        destroyedWhileReading = true;
}

InstrumentedReader::InstrumentedReader(std::unique_ptr<kvx::AudioFileReader> wrapped,
                                       std::shared_ptr<ReaderControl> readerControl)
    : inner(std::move(wrapped)), control(std::move(readerControl))
{
    metadata = inner->GetMetadata();
    // Marks the metadata as floating point, so readSamples is handed float buffers and copies the
    // inner reader's floats into them unchanged.
    metadata.isFloatingPoint = true;
    input = std::make_unique<kvx::FileReader>(kvx::File(inner->GetFileName()));
}

InstrumentedReader::~InstrumentedReader()
{
    control->readerDestroyed();
}

kvx::String InstrumentedReader::GetDefaultFileExtensionForThisFormat() const
{
    return inner->GetDefaultFileExtensionForThisFormat();
}

bool InstrumentedReader::readSamples(int* const* destSamples, uint64_t numSamples, uint64_t startSampleInFile)
{
    // The guard calls endRead on every way out of readSamples, balancing the count that beginRead
    // raised.
    struct EndOfRead {
        ReaderControl& control;
        ~EndOfRead() { control.endRead(); }
    } const end{*control};
    bool const ok = control->beginRead(startSampleInFile, numSamples);
    unsigned int const numChannels = inner->GetNumChannels();
    kvx::AudioBuffer<float> samples(numChannels, static_cast<unsigned long>(numSamples));
    // The inner read runs even when beginRead reported a failure; the result is false if either
    // step failed.
    bool const read = inner->ReadSamples(samples, 0, numSamples, startSampleInFile);
    for (unsigned int c = 0; c < numChannels; ++c)
        std::memcpy(destSamples[c], samples.GetReadPointer(c), numSamples * sizeof(float));
    return ok && read;
}

TestPlayer::TestPlayer(unsigned int channels, unsigned long bufferSize, std::shared_ptr<ReaderControl> readerControl)
    : AudioFilePlayer(channels, bufferSize, instrumentedReaders(std::move(readerControl)))
{
}

TestPlayer::~TestPlayer()
{
    // Runs before the base player's destructor, while the player is still whole.
    if (onDestruction)
        onDestruction();
}

void TestPlayer::fillRing(uint64_t frames)
{
    // Calls the disk step while asked <= frames, so the total asked always exceeds frames. With
    // frames 1000 and 256 per read, asked takes 0, 256, 512 and 768: four calls, 1024 frames.
    for (uint64_t asked = 0; asked <= frames; asked += maxFramesPerRead)
        readSamplesFromDisk();
}

kvx::AudioFilePlayer::ReaderFactory TestPlayer::instrumentedReaders(std::shared_ptr<ReaderControl> control)
{
    // The lambda holds the shared_ptr by value, so the control outlives every reader the factory
    // makes.
    return [control](kvx::File const& file) -> std::unique_ptr<kvx::AudioFileReader> {
        std::unique_ptr<kvx::AudioFileReader> reader = createReaderFor(file);
        // Without a control, or for a file no reader opens, the reader, or the null, passes
        // through unwrapped.
        if (control == nullptr || reader == nullptr)
            return reader;
        return std::make_unique<InstrumentedReader>(std::move(reader), control);
    };
}

std::vector<float> Output::nonSilent(unsigned int channel) const
{
    std::vector<float> samples;
    // Skips only samples that are exactly zero.
    for (float sample : channels[channel])
        if (sample != 0.0f)
            samples.push_back(sample);
    return samples;
}

void appendBlocks(Output& output, kvx::AudioFilePlayer& player, unsigned int numBlocks, unsigned int blockSize)
{
    unsigned int const numOutputs = player.GetNumOutputs();
    // Resizing keeps channels collected by earlier calls, so repeated calls append.
    output.channels.resize(numOutputs);
    kvx::AudioBuffer<float> out(numOutputs, blockSize);
    // The input buffer has no channels.
    kvx::AudioBuffer<float> in(0, blockSize);
    for (unsigned int b = 0; b < numBlocks; ++b) {
        player.Perform(out, in);
        for (unsigned int c = 0; c < numOutputs; ++c)
            output.channels[c].insert(output.channels[c].end(), out.GetReadPointer(c),
                                      out.GetReadPointer(c) + blockSize);
    }
}

Output runBlocks(kvx::AudioFilePlayer& player, unsigned int numBlocks, unsigned int blockSize)
{
    Output output;
    appendBlocks(output, player, numBlocks, blockSize);
    return output;
}

bool send(kvx::AudioFilePlayer& player, kvx::OscMessage const& message)
{
    // Passes the normal message flag and false as the third argument.
    return player.ProcessOsc(message, kvx::MessageFlag::normal, false);
}

} // namespace player_test
