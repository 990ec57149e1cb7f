/*
 * Checks a service that opens audio from bytes handed over through read and size callbacks and
 * decodes them through the extended-file calls wrapped around the opened file. ffmpeg makes each
 * test file from a chirp and also decodes it to interleaved floats, giving the reference that
 * reads through the service are compared against. ServiceFile owns the Bytes source whose address
 * is the callbacks' client, opens and wraps the file on construction, and releases the wrapper
 * before the file. Tests set a client format of float planes before any read, and the
 * parameterized cases cover several containers and codecs.
 */
#include "audiofileservice/AudioFileService.h"

#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

using testing_support::TempDir;

namespace {

// A chirp on each channel, different per channel, so that a frame or a
// channel out of place shows.
std::string const chirp = "aevalsrc='sin(2*PI*(200+400*t)*t)|0.5*sin(2*PI*(900-300*t)*t)'";

// ffmpeg writes the file; its bytes come back.
std::string makeFile(TempDir const& dir, std::string const& name, std::string const& arguments, int rate = 44100,
                     double seconds = 2.0)
{
    // The file goes into the test's own temporary folder, so cases never share a file.
    auto const path = dir / name;
    // The lavfi source renders the chirp at `rate` for `seconds`. `arguments` chooses channels and
    // codec. -y replaces any file already at the path.
    std::string const command = "ffmpeg -v error -nostdin -y -f lavfi -i " + chirp + ":s=" + std::to_string(rate)
                                + ":d=" + std::to_string(seconds) + " " + arguments + " '" + path.string() + "'";
    // EXPECT rather than ASSERT: a failed command is reported with its text, and the function
    // still returns whatever readFile gives for the path.
    EXPECT_EQ(testing_support::runCommand(command), 0) << command;
    return testing_support::readFile(path);
}

// ffmpeg's own decoding, interleaved.
std::vector<float> decodeWithFfmpeg(TempDir const& dir, std::string const& name)
{
    // "-f f32le -" makes ffmpeg write raw little-endian 32-bit floats, interleaved by channel, to
    // standard output, which is collected as a byte string.
    std::string const raw = testing_support::commandOutput("ffmpeg -v error -nostdin -i '" + (dir / name).string()
                                                           + "' -f f32le -");
    // Integer division drops any trailing bytes short of a whole float.
    std::vector<float> samples(raw.size() / sizeof(float));
    // Copied rather than cast, because the string's bytes need not be aligned for float.
    std::memcpy(samples.data(), raw.data(), samples.size() * sizeof(float));
    return samples;
}

// The file's bytes served through the callbacks, as the reader serves its file.
struct Bytes {
    std::string data;
    int reads = 0;

    // A position at or past the end clamps `start` to the size, so `actual` becomes 0 and noErr is
    // still returned. For example, with 10 bytes, position 8 and count 5, `actual` is 2. A
    // negative position becomes a huge size_t and clamps the same way.
    static OSStatus read(void* client, SInt64 position, UInt32 count, void* buffer, UInt32* actual)
    {
        auto& self = *static_cast<Bytes*>(client);
        ++self.reads;
        auto const start = std::min<size_t>(size_t(position), self.data.size());
        *actual = UInt32(std::min<size_t>(count, self.data.size() - start));
        std::memcpy(buffer, self.data.data() + start, *actual);
        return noErr;
    }
    // Reports the whole string's length as the file size.
    static SInt64 size(void* client) { return SInt64(static_cast<Bytes*>(client)->data.size()); }
};

// The service's handles on one file, released in the service's order.
class ServiceFile {
public:
    // The callbacks receive `&source`, a member, so their client pointer stays valid for as long
    // as this object lives.
    explicit ServiceFile(std::string bytes) : source{std::move(bytes)}
    {
        // The write and set-size callbacks are null and the type hint is 0, so the service has
        // only the bytes themselves to recognise the format.
        openStatus = AudioFileOpenWithCallbacks(&source, &Bytes::read, nullptr, &Bytes::size, nullptr, 0, &audioFile);
        // The file is wrapped only after a successful open. Otherwise `wrapStatus` stays -1, and
        // tests that assert on it fail.
        if (openStatus == noErr)
            wrapStatus = ExtAudioFileWrapAudioFileID(audioFile, false, &file);
    }
    // Each handle is released only if it was created, the wrapper before the file it wraps.
    ~ServiceFile()
    {
        if (file != nullptr) {
            EXPECT_EQ(ExtAudioFileDispose(file), noErr);
        }
        if (audioFile != nullptr) {
            EXPECT_EQ(AudioFileClose(audioFile), noErr);
        }
    }

    // Returns the file's own stored format, not the client format. If the property call fails, the
    // zeroed description comes back.
    AudioStreamBasicDescription dataFormat()
    {
        AudioStreamBasicDescription format{};
        UInt32 size = sizeof format;
        EXPECT_EQ(ExtAudioFileGetProperty(file, kExtAudioFileProperty_FileDataFormat, &size, &format), noErr);
        return format;
    }
    // Stays -1 if the property call fails. This is the reported length, which can exceed the
    // frames that actually decode.
    SInt64 length()
    {
        SInt64 frames = -1;
        UInt32 size = sizeof frames;
        EXPECT_EQ(ExtAudioFileGetProperty(file, kExtAudioFileProperty_FileLengthFrames, &size, &frames), noErr);
        return frames;
    }
    // Fields in order: rate, format ID, flags, bytes per packet, frames per packet, bytes per
    // frame, channels, bits and reserved. Because the format is non-interleaved, the byte counts
    // describe one channel's buffer: 4, not 4 times the channel count.
    static AudioStreamBasicDescription floatFormat(double rate, UInt32 channels)
    {
        return {rate, kAudioFormatLinearPCM, kAudioFormatFlagIsFloat | kAudioFormatFlagIsPacked | kAudioFormatFlagIsNonInterleaved,
                4, 1, 4, channels, 32, 0};
    }
    // Returns the status without checking it, so tests can expect specific refusals.
    OSStatus setClientFormat(AudioStreamBasicDescription const& format)
    {
        return ExtAudioFileSetProperty(file, kExtAudioFileProperty_ClientDataFormat, sizeof format, &format);
    }
    // One read of up to `frames` frames, interleaved afterwards.
    std::vector<float> read(UInt32 frames, UInt32 channels, OSStatus* status = nullptr)
    {
        // Each plane is filled with -9, outside the chirp's range, so any sample the service fails
        // to write shows as a large difference.
        std::vector<std::vector<float>> planes(channels, std::vector<float>(frames, -9.0f));
        // AudioBufferList declares one AudioBuffer inline. Adding room for `channels` more makes
        // every `mBuffers[c]` fit.
        std::vector<unsigned char> listBytes(sizeof(AudioBufferList) + channels * sizeof(AudioBuffer));
        auto* list = reinterpret_cast<AudioBufferList*>(listBytes.data());
        list->mNumberBuffers = channels;
        for (UInt32 c = 0; c < channels; ++c)
            list->mBuffers[c] = {1, UInt32(frames * sizeof(float)), planes[c].data()};
        // `delivered` goes in as the frames requested and comes back as the frames actually
        // written, which is 0 at the end of the file.
        UInt32 delivered = frames;
        OSStatus const result = ExtAudioFileRead(file, &delivered, list);
        // Given a status pointer, the caller checks the result itself. Otherwise any failure fails
        // the test here.
        if (status != nullptr)
            *status = result;
        else
            EXPECT_EQ(result, noErr);
        std::vector<float> interleaved;
        // Only delivered frames are interleaved, so a read at the end yields an empty vector. For
        // 2 channels and 3 delivered frames, the order is L0 R0 L1 R1 L2 R2.
        for (UInt32 n = 0; n < delivered; ++n)
            for (UInt32 c = 0; c < channels; ++c)
                interleaved.push_back(planes[c][n]);
        return interleaved;
    }

    Bytes source;
    OSStatus openStatus = -1;
    OSStatus wrapStatus = -1;
    AudioFileID audioFile = nullptr;
    ExtAudioFileRef file = nullptr;
};

// `offset` is in interleaved samples. A sample with no reference counterpart counts as 9, above
// every tolerance, so a read longer than the reference never passes.
float largestDifference(std::vector<float> const& a, std::vector<float> const& reference, size_t offset)
{
    float largest = 0.0f;
    for (size_t i = 0; i < a.size(); ++i)
        largest = std::max(largest, offset + i < reference.size() ? std::fabs(a[i] - reference[offset + i]) : 9.0f);
    return largest;
}

// Lengths are in frames. At the default two seconds, 44100 Hz gives 88200 frames and 48000 Hz
// gives 96000. For ALAC, 96000 frames fill 23.4 packets of 4096, so the stated length rounds up to
// 24 packets, 98304 frames.
struct Case {
    char const* name;
    char const* arguments;
    int rate;
    UInt32 channels;
    SInt64 length;    // frames the service reports
    SInt64 decodable; // frames it delivers
    float tolerance;  // of a read after a seek, against the straight decode
};

// Lets gtest print a case by its file name.
std::ostream& operator<<(std::ostream& out, Case const& c) { return out << c.name; }

class ServiceFormats : public testing::TestWithParam<Case> {
protected:
    TempDir dir;
};

// AAC without noise substitution (whose noise differs after a seek) in MP4:
// the encoder's priming is dropped and the padding past the
// stated length is not delivered. ALAC in CAF states a length rounded up to
// whole packets, longer than what decodes.
Case const cases[] = {
    {"aac.m4a", "-ac 2 -c:a aac -aac_pns 0 -b:a 128k", 44100, 2, 88200, 88200, 1e-6f},
    {"pcm.caf", "-ac 2 -c:a pcm_s16be", 48000, 2, 96000, 96000, 0.0f},
    {"alac.caf", "-ac 2 -c:a alac", 48000, 2, 98304, 96000, 0.0f},
    {"mono.flac", "-ac 1 -c:a flac", 22050, 1, 44100, 44100, 0.0f},
    {"vorbis.ogg", "-ac 2 -c:a libvorbis", 44100, 2, 88200, 88200, 1e-6f},
};

// Reads in blocks of 5000 frames until an empty block, then requires the whole decode to equal
// ffmpeg's exactly, lossy codecs included. The per-case tolerance applies only after seeks.
TEST_P(ServiceFormats, OpensWithFormatAndLengthAndDecodesAsFfmpeg)
{
    Case const& c = GetParam();
    ServiceFile file(makeFile(dir, c.name, c.arguments, c.rate));
    ASSERT_EQ(file.openStatus, noErr);
    ASSERT_EQ(file.wrapStatus, noErr);
    auto const format = file.dataFormat();
    EXPECT_EQ(format.mSampleRate, c.rate);
    EXPECT_EQ(format.mChannelsPerFrame, c.channels);
    EXPECT_EQ(file.length(), c.length);
    ASSERT_EQ(file.setClientFormat(ServiceFile::floatFormat(c.rate, c.channels)), noErr);

    auto const reference = decodeWithFfmpeg(dir, c.name);
    std::vector<float> whole;
    for (;;) {
        auto const block = file.read(5000, c.channels);
        if (block.empty())
            break;
        whole.insert(whole.end(), block.begin(), block.end());
    }
    // The count is asserted first, so the comparison below runs over data the same length as the
    // reference.
    ASSERT_EQ(SInt64(whole.size()), c.decodable * c.channels);
    EXPECT_EQ(largestDifference(whole, reference, 0), 0.0f);
}

TEST_P(ServiceFormats, ReadsAfterSeeksMatchTheStraightDecode)
{
    Case const& c = GetParam();
    ServiceFile file(makeFile(dir, c.name, c.arguments, c.rate));
    ASSERT_EQ(file.wrapStatus, noErr);
    ASSERT_EQ(file.setClientFormat(ServiceFile::floatFormat(c.rate, c.channels)), noErr);
    auto const reference = decodeWithFfmpeg(dir, c.name);

    // Forward and backward, near and far, at packet edges and between them.
    SInt64 const n = c.decodable;
    // For n = 88200 the starts are 70560, 1, 1024, 39690, 42690, 0, 4095 and 88100. The last start
    // leaves only 100 frames, so it checks a short read at the end.
    for (SInt64 start : {n * 4 / 5, SInt64(1), SInt64(1024), n * 9 / 20, n * 9 / 20 + 3000, SInt64(0), SInt64(4095),
                         n - 100}) {
        ASSERT_EQ(ExtAudioFileSeek(file.file, start), noErr);
        auto const block = file.read(3000, c.channels);
        SInt64 const expected = std::min<SInt64>(3000, c.decodable - start);
        ASSERT_EQ(SInt64(block.size()), expected * c.channels) << "from frame " << start;
        // The start is in frames, so it is multiplied by the channel count to index the
        // interleaved reference.
        EXPECT_LE(largestDifference(block, reference, size_t(start) * c.channels), c.tolerance) << "from frame " << start;
    }
}

// gtest test names allow only letters, digits and underscores, so "aac.m4a" becomes "aac_m4a".
INSTANTIATE_TEST_SUITE_P(Files, ServiceFormats, testing::ValuesIn(cases),
                         [](testing::TestParamInfo<Case> const& info) {
                             std::string name = info.param.name;
                             std::replace(name.begin(), name.end(), '.', '_');
                             return name;
                         });

// Half a second at 8000 Hz is 4000 frames. A seek to 3900 leaves 100 frames, the next read gets
// none, and a seek far past the end succeeds but also reads nothing.
TEST(AudioFileService, AtTheEndAReadDeliversNothing)
{
    TempDir dir;
    ServiceFile file(makeFile(dir, "end.caf", "-ac 1 -c:a pcm_s16le", 8000, 0.5));
    ASSERT_EQ(file.wrapStatus, noErr);
    ASSERT_EQ(file.setClientFormat(ServiceFile::floatFormat(8000, 1)), noErr);
    ASSERT_EQ(ExtAudioFileSeek(file.file, 3900), noErr);
    EXPECT_EQ(file.read(500, 1).size(), 100u);
    EXPECT_TRUE(file.read(500, 1).empty());
    ASSERT_EQ(ExtAudioFileSeek(file.file, 100000), noErr);
    EXPECT_TRUE(file.read(500, 1).empty());
}

TEST(AudioFileService, RefusesWhatItCannotServe)
{
    TempDir dir;
    EXPECT_NE(ServiceFile("This is a plain text file, and no audio at all.\n").openStatus, noErr);
    EXPECT_NE(ServiceFile("").openStatus, noErr);
    // A video file without sound has nothing to offer either.
    auto const video = dir / "picture.mkv";
    ASSERT_EQ(testing_support::runCommand("ffmpeg -v error -nostdin -y -f lavfi -i color=c=red:s=32x32:d=0.2 -c:v ffv1 '"
                                          + video.string() + "'"),
              0);
    EXPECT_NE(ServiceFile(testing_support::readFile(video)).openStatus, noErr);

    ServiceFile file(makeFile(dir, "a.caf", "-ac 2 -c:a pcm_s16le", 8000, 0.25));
    ASSERT_EQ(file.wrapStatus, noErr);
    // Only the file's rate and channel count, as separate 32-bit float planes.
    auto format = ServiceFile::floatFormat(8000, 2);
    // Each lambda spoils one field of an accepted format. The unary plus turns captureless lambdas
    // into plain function pointers, so the initializer list has a single element type.
    for (auto change : {+[](AudioStreamBasicDescription& f) { f.mSampleRate = 44100; },
                        +[](AudioStreamBasicDescription& f) { f.mChannelsPerFrame = 1; },
                        +[](AudioStreamBasicDescription& f) { f.mFormatFlags &= ~kAudioFormatFlagIsNonInterleaved; },
                        +[](AudioStreamBasicDescription& f) { f.mFormatFlags = kAudioFormatFlagIsSignedInteger; }}) {
        auto refused = format;
        change(refused);
        EXPECT_EQ(file.setClientFormat(refused), kAudioFileUnsupportedDataFormatError);
    }
    OSStatus status = noErr;
    EXPECT_TRUE(file.read(10, 2, &status).empty());
    EXPECT_NE(status, noErr) << "a read before the client format is set";

    ASSERT_EQ(file.setClientFormat(format), noErr);
    EXPECT_TRUE(file.read(10, 1, &status).empty());
    EXPECT_EQ(status, kAudio_ParamError) << "one buffer for two channels";
    EXPECT_EQ(ExtAudioFileSeek(file.file, -1), kAudio_ParamError);

    // Supplying a write callback is refused with a parameter error, and the output handle stays
    // null.
    AudioFileID other = nullptr;
    EXPECT_EQ(AudioFileOpenWithCallbacks(&file.source, &Bytes::read,
                                         +[](void*, SInt64, UInt32, void const*, UInt32*) -> OSStatus { return noErr; },
                                         &Bytes::size, nullptr, 0, &other),
              kAudio_ParamError);
    EXPECT_EQ(other, nullptr);
}

TEST(AudioFileService, NamesInsideAFileAreNotOpened)
{
    // A playlist naming a sound file beside it, in the working folder: the
    // service reads the bytes it is given and opens nothing else.
    TempDir dir;
    makeFile(dir, "inner.wav", "-ac 1 -c:a pcm_s16le", 8000, 0.25);
    // The working folder is switched so that a relative name inside the bytes would resolve to
    // inner.wav. It is restored right after the open, before any assertion can return early.
    auto const previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    ServiceFile playlist("ffconcat version 1.0\nfile inner.wav\n");
    std::filesystem::current_path(previous);
    EXPECT_NE(playlist.openStatus, noErr);
}

} // namespace
