/*
 * Builds cue chunk bodies and reads each into a CueChunk. CopyTo turns every field into a string
 * pair and AppendTo turns every point into a marker, both limited by the chunk size passed in.
 */
#include "SoundFileFixtures.h"
#include "audiofiles/AudioFilesMetadata.h"
#include "audiofiles/CueChunk.h"
#include "common/StringPairArray.h"
#include "memory/MemoryInputStream.h"

#include <gtest/gtest.h>

using fixtures::Bytes;

namespace {

Bytes cueBody(uint32_t announced, std::vector<std::pair<uint32_t, uint32_t>> const& points)
{
    Bytes b;
    b.le32(announced);
    for (auto [identifier, offset] : points)
        b.le32(identifier).le32(0).text("data").le32(0).le32(0).le32(offset);
    return b;
}

struct Read {
    kvx::StringPairArray pairs;
    kvx::AudioFilesMetadata metadata;
};

Read read(Bytes const& body, int64_t size)
{
    kvx::MemoryInputStream stream(body.data.data(), body.size());
    kvx::CueChunk const cue(stream, size);
    Read r;
    cue.CopyTo(r.pairs, size);
    cue.AppendTo(r.metadata, size);
    return r;
}

} // namespace

TEST(CueChunk, PointsBecomePairsAndMarkers)
{
    Bytes const body = cueBody(2, {{0x10005, 4410}, {2, 88200}});
    Read const r = read(body, static_cast<int64_t>(body.size()));
    EXPECT_EQ(r.pairs.GetValue("NumCuePoints", "").ToStdString(), "2");
    EXPECT_EQ(r.pairs.GetValue("Cue0Identifier", "").ToStdString(), "65541");
    EXPECT_EQ(r.pairs.GetValue("Cue0ChunkID", "").ToStdString(), "1635017060"); // "data"
    EXPECT_EQ(r.pairs.GetValue("Cue1Offset", "").ToStdString(), "88200");
    // One count pair plus six pairs per point: 1 + 2 × 6 = 13.
    EXPECT_EQ(r.pairs.Size(), 13u);

    ASSERT_EQ(r.metadata.GetNumMarkers(), 2u);
    // The identifier keeps its low 16 bits and is also the label.
    EXPECT_EQ(r.metadata.GetMarker(0).identifier, 5);
    EXPECT_EQ(r.metadata.GetMarker(0).label.ToStdString(), "5");
    EXPECT_EQ(r.metadata.GetMarker(0).position, 4410u);
    EXPECT_EQ(r.metadata.GetMarker(1).position, 88200u);
}

TEST(CueChunk, OnlyThePointsTheBodyHolds)
{
    struct Case {
        uint32_t announced;
        int64_t size;
        size_t expectedMarkers;
    };
    Bytes const body = cueBody(0, {{1, 10}, {2, 20}, {3, 30}});
    // The markers number the smaller of the announced count and the whole points the size holds
    // after the count: 52 bytes hold (52 − 4) / 24 = 2 points, and 27 bytes hold none. An
    // announced 0x80000000 gives no markers.
    for (Case const& c : {Case{3, 40, 1}, Case{3, 52, 2}, Case{3, 76, 3}, Case{1000000, 76, 3}, Case{0x80000000u, 76, 0},
                          Case{3, 27, 0}, Case{3, int64_t(1) << 40, 3}}) {
        Bytes b = body;
        b.patchLe32(0, c.announced);
        EXPECT_EQ(read(b, c.size).metadata.GetNumMarkers(), c.expectedMarkers) << c.announced << " " << c.size;
    }
}

// A large chunk is read in time proportional to its points (a search of the
// earlier keys for every field made this one take many minutes).
TEST(CueChunk, ManyPoints)
{
    uint32_t const n = 100000;
    Bytes body;
    body.le32(n);
    for (uint32_t i = 0; i < n; ++i)
        body.le32(i).le32(0).text("data").le32(0).le32(0).le32(i * 10);
    Read const r = read(body, static_cast<int64_t>(body.size()));
    // 1 + 6 × 100000 pairs, and the last point's offset is 99999 × 10.
    EXPECT_EQ(r.pairs.Size(), 1u + 6u * n);
    EXPECT_EQ(r.pairs.GetValue("Cue99999Offset", "").ToStdString(), "999990");
    EXPECT_EQ(r.metadata.GetNumMarkers(), n);
}
