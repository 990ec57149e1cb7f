/*
 * Writes damaged WAV, RF64, Wave64 and AIFF/AIFC files, all built from one 440 Hz sine that sox
 * writes and libsndfile reads back. The helpers build chunks with the Bytes builder and reorder,
 * resize or patch them. Each table entry pairs a file name and a writer with a flag and two texts.
 * The flag is true exactly where the first text is empty or says the file plays, and false where
 * it says the file plays nothing. writeSine must run first; writeDamagedFiles then writes every
 * entry into one folder.
 */
#include "DamagedSoundFiles.h"

#include "SoundFileFixtures.h"
#include "TestEnvironment.h"

#include <sndfile.h>

#include <bit>
#include <string>

namespace fixtures {

namespace {

using Path = std::filesystem::path;

// As a chunk size or an offset, this value points past the end of any file here. It is also the
// size RF64 puts in the fields that ds64 replaces.
constexpr uint32_t beyondAnyFile = 0xFFFFFFFF;

// The sine has one channel, so its sample count is its frame count. The expected texts count 22050
// frames, which is half a second at 44100 Hz.
uint32_t framesOf(Sine const& sine)
{
    return static_cast<uint32_t>(sine.samples.size());
}

// WAV stores its samples little-endian and AIFF stores them big-endian, so each sine has one
// encoder per order.
Bytes littleEndian(Sine const& sine)
{
    Bytes b;
    for (int16_t v : sine.samples)
        b.le16(static_cast<uint16_t>(v));
    return b;
}

Bytes bigEndian(Sine const& sine)
{
    Bytes b;
    for (int16_t v : sine.samples)
        b.be16(static_cast<uint16_t>(v));
    return b;
}

Bytes fmt()
{
    return Bytes().riffChunk("fmt ", fmtBody(1, 44100, 16));
}

Bytes data(Sine const& sine)
{
    return Bytes().riffChunk("data", littleEndian(sine));
}

Bytes comm(Sine const& sine)
{
    return Bytes().aiffChunk("COMM", commBody(1, framesOf(sine), 16, 44100));
}

Bytes sound(Sine const& sine)
{
    return Bytes().aiffChunk("SSND", ssndBody(bigEndian(sine)));
}

// One marker, identifier 1 at frame 1000 named "abc", under a count and a name
// length that may say more than the chunk holds.
Bytes markerChunk(unsigned count, unsigned nameLength)
{
    // The count and identifier are 16-bit, the position is 32-bit, and the name length is a single
    // byte followed by only the three letters. A count of 65535 or a length of 10 therefore claims
    // more than the chunk holds. For both entries the expected text is still the one marker: 1 at
    // 1000 named abc.
    return Bytes().aiffChunk("MARK", Bytes().be16(count).be16(1).be32(1000).u8(nameLength).text("abc"));
}

void soxConverted(Path const& file, Sine const& sine, std::string const& encoding)
{
    // -V1 keeps sox quiet apart from failures. The encoding options come before the output name,
    // so they apply to the output file.
    testing_support::runCommand("sox -V1 '" + sine.file.string() + "' " + encoding + " '" + file.string() + "'");
}

// An RF64 file whose ds64 chunk gives the data chunk the size given; the data
// chunk's own size is the placeholder of RF64 files. `beforeData` goes
// between the fmt and data chunks.
void rf64WithSizes(Path const& file, Sine const& sine, uint64_t dataSize, Bytes const& beforeData = {})
{
    // In the order the RF64 standard gives, these fields are the RIFF size, the data size, the
    // sample count and the table length. The RIFF size starts as 0 and is patched below.
    Bytes const ds64 = Bytes().le64(0).le64(dataSize).le64(0).le32(0);
    // The data chunk's header is written by hand so that its size field holds the placeholder and
    // not the real length.
    Bytes chunks = Bytes().riffChunk("ds64", ds64).raw(fmt().data).raw(beforeData.data).text("data").le32(beyondAnyFile);
    chunks.raw(littleEndian(sine).data);
    // The RIFF size at the top also holds the placeholder. Its 64-bit value in ds64 starts at byte
    // 20: "RF64", the size, "WAVE", "ds64" and the chunk's own size take up bytes 0 to 19.
    Bytes image = Bytes().text("RF64").le32(beyondAnyFile).text("WAVE").raw(chunks.data);
    // The RIFF size in ds64, as a finished file gives it.
    image.patchLe32(20, static_cast<uint32_t>(image.size() - 8));
    image.writeTo(file);
}

// An empty padding chunk, as long recorders write before the data chunk.
Bytes emptyPad()
{
    // A chunk of size 0 has no body and no pad byte, so it takes just 8 bytes.
    return Bytes().riffChunk("PAD ", Bytes());
}

// sox's own file with an empty padding chunk put before its data chunk.
void wavEmptyChunkBeforeData(Path const& file, Sine const& sine)
{
    std::string image = testing_support::readFile(sine.file);
    std::vector<uint8_t> const pad = emptyPad().data;
    // The pad goes right before the first "data" in sox's file, which makes it the chunk just
    // before the data chunk.
    image.insert(image.find("data"), std::string(pad.begin(), pad.end()));
    Bytes bytes = Bytes().raw(std::vector<uint8_t>(image.begin(), image.end()));
    // Byte 4 holds the RIFF size, which is the file length minus the 8 bytes of "RIFF" and the
    // size. It is rewritten because the pad grew the file by 8 bytes.
    bytes.patchLe32(4, static_cast<uint32_t>(image.size() - 8));
    bytes.writeTo(file);
}

// An SSND chunk that holds the samples after the offset given, which skips no byte.
Bytes soundWithOffset(Bytes const& samples, uint32_t offset)
{
    // The size counts the 8 bytes of the offset and block-size fields plus the samples, whatever
    // offset is written. An offset larger than the sample bytes therefore points past the chunk.
    Bytes chunk = Bytes().text("SSND").be32(static_cast<uint32_t>(8 + samples.size())).be32(offset).be32(0);
    return chunk.raw(samples.data);
}

// An AIFF file whose COMM chunk announces the frames given, and whose SSND
// chunk holds the sine after the offset given.
void aiffWith(Path const& file, Sine const& sine, uint32_t frames, uint32_t offset)
{
    Bytes const comm = Bytes().aiffChunk("COMM", commBody(1, frames, 16, 44100));
    // The chunks are in the usual order: COMM, then SSND.
    form("AIFF", Bytes(comm).raw(soundWithOffset(bigEndian(sine), offset).data)).writeTo(file);
}

// The same in another legal order: the sound first, then COMM and 1440 bytes
// of annotation, which must not play.
void aiffSoundFirst(Path const& file, Sine const& sine, uint32_t frames, uint32_t offset)
{
    // aiffChunk appends to the SSND bytes, so the order becomes SSND, COMM and then ANNO.
    Bytes chunks = soundWithOffset(bigEndian(sine), offset).aiffChunk("COMM", commBody(1, frames, 16, 44100));
    std::string note;
    // The sentence repeats until it is at least 1440 characters long and is then cut to exactly
    // 1440. That is an even length, so the chunk needs no pad byte.
    while (note.size() < 1440)
        note += "Recorded in the old hall, second take. ";
    form("AIFF", chunks.aiffChunk("ANNO", Bytes().text(note.substr(0, 1440)))).writeTo(file);
}

// An AIFC file of 32-bit floats whose COMM chunk announces no frames over an
// SSND chunk that holds the sine.
void floatAifcAnnouncingNoFrames(Path const& file, Sine const& sine)
{
    Bytes samples;
    // Each 16-bit sample is divided by 32768 to fall in [-1, 1), then its float bit pattern is
    // stored big-endian.
    for (int16_t v : sine.samples)
        samples.be32(std::bit_cast<uint32_t>(static_cast<float>(v) / 32768.0f));
    // The COMM chunk announces 0 frames of 32 bits with compression type "fl32". The SSND chunk
    // still carries all 22050 floats.
    Bytes chunks = Bytes().aiffChunk("FVER", Bytes().be32(0xA2805140)).aiffChunk("COMM", commBody(1, 0, 32, 44100, "fl32"));
    form("AIFC", chunks.aiffChunk("SSND", ssndBody(samples))).writeTo(file);
}

// A recording never closed: the RIFF form and its data chunk keep the sizes
// they had before the first sample, the samples follow.
void wavNeverClosed(Path const& file, Sine const& sine)
{
    // The data chunk's size stays 0, the value it had before any sample.
    Bytes image = riffWave(fmt().text("data").le32(0));
    // The RIFF size becomes 4 for "WAVE", plus the fmt chunk, plus the 8-byte data header: the
    // size of a file with no samples, although the samples follow it.
    image.raw(littleEndian(sine).data).patchLe32(4, static_cast<uint32_t>(4 + fmt().size() + 8));
    image.writeTo(file);
}

// sox's own file with its data chunk's size alone left at 0, as a writer that
// never came back to it leaves it: the RIFF form counts the samples.
void wavDataSizeLeftAtZero(Path const& file, Sine const& sine)
{
    std::string const image = testing_support::readFile(sine.file);
    Bytes bytes = Bytes().raw(std::vector<uint8_t>(image.begin(), image.end()));
    // The +4 skips the "data" id and lands on its size field. The RIFF size is left alone, so it
    // still counts the samples.
    bytes.patchLe32(image.find("data") + 4, 0);
    bytes.writeTo(file);
}

void withJunkChunkOfSize(Path const& file, Sine const& sine, uint64_t size)
{
    // The junk chunk gets a header with only the size given and no body. Wave64 sizes count their
    // own 24-byte header, so a size of 0 or 1 cannot step past it.
    Bytes const chunks = Bytes(w64Chunk("fmt ", fmtBody(1, 44100, 16))).raw(w64Guid("junk").le64(size).data);
    w64File(Bytes(chunks).raw(w64Chunk("data", littleEndian(sine)).data)).writeTo(file);
}

// The files are written in this order, and each writer overwrites any file of its name.
std::vector<DamagedFile> const files = {
    {"junk-past-the-end.aiff",
     [](Path const& file, Sine const& sine) {
         // A JUNK chunk of the largest size sits between COMM and SSND, so a reader cannot skip it
         // to reach the sound.
         form("AIFF", comm(sine).text("JUNK").be32(beyondAnyFile).raw(sound(sine).data)).writeTo(file);
     },
     false, "has a chunk \"JUNK\" that runs past the end of the file before any sound data: it plays nothing", ""},
    {"no-sound-chunk.aiff", [](Path const& file, Sine const& sine) { form("AIFF", comm(sine)).writeTo(file); }, false,
     "holds no sound data: it plays nothing", ""},
    {"marker-count-past-its-chunk.aiff",
     [](Path const& file, Sine const& sine) {
         // A count of 65535 over a chunk that holds one marker.
         form("AIFF", comm(sine).raw(markerChunk(65535, 3).data).raw(sound(sine).data)).writeTo(file);
     },
     true, "", "/chunk/mark/marker/number 1; /chunk/mark/marker/1 1 1000 abc]"},
    {"marker-name-past-its-chunk.aiff",
     [](Path const& file, Sine const& sine) {
         // A name length of 10 over the three letters the chunk holds.
         form("AIFF", comm(sine).raw(markerChunk(1, 10).data).raw(sound(sine).data)).writeTo(file);
     },
     true, "", "/chunk/mark/marker/number 1; /chunk/mark/marker/1 1 1000 abc]"},
    {"a-law.wav", [](Path const& file, Sine const& sine) { soxConverted(file, sine, "-e a-law -b 8"); }, false,
     "is encoded as A-law (format tag 0x0006), which is not read: it plays nothing", ""},
    {"mu-law.wav", [](Path const& file, Sine const& sine) { soxConverted(file, sine, "-e u-law -b 8"); }, false,
     "is encoded as mu-law (format tag 0x0007), which is not read: it plays nothing", ""},
    {"ms-adpcm.wav", [](Path const& file, Sine const& sine) { soxConverted(file, sine, "-e ms-adpcm -b 4"); }, false,
     "is encoded as MS ADPCM (format tag 0x0002), which is not read: it plays nothing", ""},
    {"extensible-unknown-sub-format.wav",
     [](Path const& file, Sine const& sine) {
         // Extensible format 0xFFFE, followed by the extension size 22, 16 valid bits and channel
         // mask 4. The 16 bytes after these are the sub-format.
         Bytes body = fmtBody(1, 44100, 16, 0xFFFE).le16(22).le16(16).le32(4);
         body.raw({0x78, 0x56, 0x34, 0x12, 0xBC, 0x9A, 0xF0, 0xDE, 0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF});
         riffWave(Bytes().riffChunk("fmt ", body).raw(data(sine).data)).writeTo(file);
     },
     false, "is encoded as the sub-format 12345678-9abc-def0-0123-456789abcdef, which is not read: it plays nothing", ""},
    {"fmt-past-the-end.wav",
     [](Path const& file, Sine const& sine) {
         // The fmt id is given the size 0xFFFFFFF0 before its real body, so the chunk claims to
         // run past the end of the file.
         riffWave(Bytes().text("fmt ").le32(0xFFFFFFF0).raw(fmtBody(1, 44100, 16).data).raw(data(sine).data)).writeTo(file);
     },
     false, "has a chunk \"fmt \" that runs past the end of the file before any sound data: it plays nothing", ""},
    {"junk-past-the-end.wav",
     [](Path const& file, Sine const& sine) {
         riffWave(fmt().text("JUNK").le32(beyondAnyFile).raw(data(sine).data)).writeTo(file);
     },
     false, "has a chunk \"JUNK\" that runs past the end of the file before any sound data: it plays nothing", ""},
    {"data-before-fmt.wav", [](Path const& file, Sine const& sine) { riffWave(data(sine).raw(fmt().data)).writeTo(file); },
     false, "has its data chunk before its fmt chunk: it plays nothing", ""},
    {"chunk-of-size-0.w64", [](Path const& file, Sine const& sine) { withJunkChunkOfSize(file, sine, 0); }, false,
     "has a chunk \"junk\" of size 0, which ends its list of chunks before any sound data: it plays nothing", ""},
    {"chunk-of-size-1.w64", [](Path const& file, Sine const& sine) { withJunkChunkOfSize(file, sine, 1); }, false,
     "has a chunk \"junk\" of size 1, which ends its list of chunks before any sound data: it plays nothing", ""},
    {"two-data-chunks.wav",
     [](Path const& file, Sine const& sine) {
         // The second data chunk has the same byte length as the first but holds zeros, and the
         // flag for this entry is true.
         Bytes const zeros = Bytes().riffChunk("data", Bytes().zeros(2 * sine.samples.size()));
         riffWave(fmt().raw(data(sine).data).raw(zeros.data)).writeTo(file);
     },
     true, "", ""},
    {"ds64-data-size-0.wav", [](Path const& file, Sine const& sine) { rf64WithSizes(file, sine, 0); }, false,
     "has a ds64 chunk that gives its data chunk a size of 0: it plays nothing", ""},
    {"empty-chunk-before-data.wav", wavEmptyChunkBeforeData, true, "", ""},
    {"empty-chunk-before-data-rf64.wav",
     [](Path const& file, Sine const& sine) { rf64WithSizes(file, sine, 2 * sine.samples.size(), emptyPad()); }, true, "",
     ""},
    {"sound-offset-past-its-chunk.aiff",
     [](Path const& file, Sine const& sine) { aiffWith(file, sine, framesOf(sine), beyondAnyFile); }, false,
     "has a chunk \"SSND\" whose offset of 4294967295 bytes lies past the chunk's end: it plays nothing", ""},
    {"frames-past-its-sound.aiff", [](Path const& file, Sine const& sine) { aiffWith(file, sine, beyondAnyFile, 0); },
     true, "ends before its header says: it holds 22050 of the 4294967295 frames announced, and plays to its real end",
     ""},
    {"sound-before-frames-past-it.aiff",
     [](Path const& file, Sine const& sine) { aiffSoundFirst(file, sine, framesOf(sine) + 1000, 0); }, true,
     "ends before its header says: it holds 22050 of the 23050 frames announced, and plays to its real end", ""},
    {"sound-offset-past-its-chunk-before-comm.aiff",
     [](Path const& file, Sine const& sine) {
         // The sine's samples fill 2 * 22050 = 44100 bytes, so an offset of 44102 lies 2 bytes
         // past them, as the expected text says.
         aiffSoundFirst(file, sine, framesOf(sine), static_cast<uint32_t>(2 * sine.samples.size() + 2));
     },
     false, "has a chunk \"SSND\" whose offset of 44102 bytes lies past the chunk's end: it plays nothing", ""},
    {"no-frames-announced.aiff", [](Path const& file, Sine const& sine) { aiffWith(file, sine, 0, 0); }, true,
     "has a COMM chunk that announces 0 frames: it holds 22050 in its chunk \"SSND\", and plays them", ""},
    {"no-frames-announced.aifc", floatAifcAnnouncingNoFrames, true,
     "has a COMM chunk that announces 0 frames: it holds 22050 in its chunk \"SSND\", and plays them", ""},
    {"never-closed.wav", wavNeverClosed, true,
     "has a data chunk of size 0: it holds 22050 frames after it, and plays them", ""},
    {"data-size-left-at-0.wav", wavDataSizeLeftAtZero, true,
     "has a data chunk of size 0: it holds 22050 frames after it, and plays them", ""},
};

} // namespace

Sine writeSine(std::filesystem::path const& file, double seconds)
{
    // The sine starts with no samples; it is returned that way when sox or libsndfile fails, which
    // makes writeDamagedFiles report false.
    Sine sine{file, {}};
    // -n gives sox no input, so synth makes the given number of seconds of a 440 Hz tone at half
    // volume.
    testing_support::runCommand("sox -V1 -n -r 44100 -c 1 -b 16 '" + file.string() + "' synth " + std::to_string(seconds)
                                + " sine 440 vol 0.5");
    SF_INFO info{};
    SNDFILE* sound = sf_open(file.c_str(), SFM_READ, &info);
    if (sound == nullptr)
        return sine;
    sine.samples.resize(static_cast<size_t>(info.frames));
    // The buffer is sized to the announced frames, then shrunk to the frames actually read.
    sine.samples.resize(static_cast<size_t>(sf_readf_short(sound, sine.samples.data(), info.frames)));
    sf_close(sound);
    return sine;
}

std::vector<DamagedFile> const& damagedFiles()
{
    return files;
}

bool writeDamagedFiles(std::filesystem::path const& folder, Sine const& sine)
{
    // An empty sine already makes the result false, but every file is still written.
    bool written = !sine.samples.empty();
    for (DamagedFile const& file : files) {
        file.write(folder / file.name, sine);
        // Only that each file exists is checked, not what it holds.
        written = written && std::filesystem::exists(folder / file.name);
    }
    return written;
}

} // namespace fixtures
