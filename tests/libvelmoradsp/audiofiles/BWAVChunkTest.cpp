/*
 * Builds bext chunk bodies byte by byte and checks the pairs BWAVChunk::CreateFrom reads from
 * them. It covers field order, fixed widths, and the time reference turned into clock time by the
 * sample rate. It also checks how a declared size shorter or longer than the bytes limits what is
 * read.
 */
#include "SoundFileFixtures.h"
#include "audiofiles/BWAVChunk.h"
#include "memory/MemoryInputStream.h"

#include <gtest/gtest.h>

using fixtures::Bytes;
using kvx::BWAVChunk;

namespace {

// A bext body: the fixed fields, 190 reserved bytes and the coding history.
Bytes bextBody(std::string const& description, std::string const& date, uint64_t timeReference,
               std::vector<uint8_t> umid, std::string const& history)
{
    // Widths are 256 for the description, 32 each for originator and reference, 10 for the date, 8
    // for the time, 8 for the time reference, 2 for the version, 64 for the UMID and 190 reserved:
    // 602 bytes before the coding history.
    Bytes b;
    b.text(description).zeros(256 - description.size());
    b.text("originator").zeros(22).text("reference").zeros(23);
    b.text(date).zeros(10 - date.size()).text("12:34:56");
    b.le64(timeReference).le16(2);
    umid.resize(64);
    b.raw(umid).zeros(190).text(history);
    return b;
}

kvx::StringPairArray read(Bytes const& body, int64_t size, double sampleRate)
{
    kvx::MemoryInputStream stream(body.data.data(), body.size());
    return BWAVChunk::CreateFrom(stream, size, sampleRate).GetAll();
}

std::string value(kvx::StringPairArray const& pairs, kvx::String const& key)
{
    // "<missing>" tells an absent key apart from one present with an empty value.
    return pairs.GetValue(key, "<missing>").ToStdString();
}

} // namespace

TEST(BWAVChunk, FieldsComeInTheirOrderEachWithinItsWidth)
{
    // A description filling all 256 bytes, with no terminating zero, is still read whole.
    std::string const fullDescription(256, 'd');
    Bytes const body = bextBody(fullDescription, "2024-05-17", 96000, {6}, "A=PCM,F=48000\r\n");
    kvx::StringPairArray const pairs = read(body, static_cast<int64_t>(body.size()), 48000);

    std::vector<std::string> keys;
    for (kvx::String const& key : pairs.GetKeys())
        keys.push_back(key.ToStdString());
    EXPECT_EQ(keys, (std::vector<std::string>{"bwav description", "bwav originator", "bwav originator ref",
                                              "bwav origination date", "bwav origination time", "bwav time reference",
                                              "bwav smpte umid", "bwav bwf version", "bwav coding history",
                                              "bwav time reference (translated HH:MM:SS.mmm)"}));
    EXPECT_EQ(value(pairs, BWAVChunk::bwavDescription), fullDescription);
    EXPECT_EQ(value(pairs, BWAVChunk::bwavOriginator), "originator");
    EXPECT_EQ(value(pairs, BWAVChunk::bwavOriginatorRef), "reference");
    EXPECT_EQ(value(pairs, BWAVChunk::bwavOriginationDate), "2024-05-17");
    EXPECT_EQ(value(pairs, BWAVChunk::bwavOriginationTime), "12:34:56");
    EXPECT_EQ(value(pairs, BWAVChunk::bwavTimeReference), "96000");
    EXPECT_EQ(value(pairs, BWAVChunk::bwavSmpteUmid), "6" + std::string(63, '0'));
    EXPECT_EQ(value(pairs, BWAVChunk::bwavVersion), "2");
    EXPECT_EQ(value(pairs, BWAVChunk::bwavCodingHistory), "A=PCM,F=48000\r\n");
    EXPECT_EQ(value(pairs, BWAVChunk::bwavTimeReferenceTranslated), "00:00:02.000");
}

TEST(BWAVChunk, TimeReferenceTranslation)
{
    struct Case {
        uint64_t samples;
        double rate;
        char const* expected;
    };
    for (Case const& c : {Case{24000, 16000, "00:00:01.500"}, Case{96000, 48000, "00:00:02.000"},
                          Case{(3600 + 62) * 44100ull + 441, 44100, "01:01:02.010"}, Case{12345, 0, ""}}) {
        Bytes const body = bextBody("", "", c.samples, {}, "");
        // 602 is the fixed part alone, so the body holds no coding history.
        EXPECT_EQ(value(read(body, 602, c.rate), BWAVChunk::bwavTimeReferenceTranslated), c.expected) << c.samples;
    }
}

TEST(BWAVChunk, ZeroUmidAndShortBodiesGiveEmptyTexts)
{
    Bytes const body = bextBody("x", "", 0, {}, "history that is not in the body");
    // A size of 500 stops before the coding history at offset 602, so it comes back empty; the
    // all-zero UMID also reads as an empty text, while the description is read as usual.
    kvx::StringPairArray const pairs = read(body, 500, 48000);
    EXPECT_EQ(value(pairs, BWAVChunk::bwavSmpteUmid), "");
    EXPECT_EQ(value(pairs, BWAVChunk::bwavCodingHistory), "");
    EXPECT_EQ(value(pairs, BWAVChunk::bwavDescription), "x");
}

TEST(BWAVChunk, SizeBeyondTheStreamReadsOnlyWhatIsThere)
{
    Bytes const body = bextBody("d", "", 0, {}, "short history");
    // A size of 2^40 lies far beyond the body, and the coding history ends where the stream does.
    kvx::StringPairArray const pairs = read(body, int64_t(1) << 40, 48000);
    EXPECT_EQ(value(pairs, BWAVChunk::bwavCodingHistory), "short history");
}
