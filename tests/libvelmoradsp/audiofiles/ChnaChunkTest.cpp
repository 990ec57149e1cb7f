#include "SoundFileFixtures.h"
#include "audiofiles/ChnaChunk.h"
#include "memory/MemoryInputStream.h"

#include <gtest/gtest.h>

using fixtures::Bytes;
using kvx::ChnaChunk;

namespace {

Bytes entry(unsigned track, std::string const& uid, std::string const& trackRef, std::string const& packRef)
{
    Bytes b;
    b.le16(track);
    for (auto [text, width] : {std::pair{uid, 12}, std::pair{trackRef, 14}, std::pair{packRef, 11}})
        b.text(text).zeros(static_cast<size_t>(width) - text.size());
    return b.u8(0);
}

ChnaChunk read(Bytes const& body, int64_t size)
{
    kvx::MemoryInputStream stream(body.data.data(), body.size());
    return ChnaChunk::CreateFrom(stream, size);
}

} // namespace

TEST(ChnaChunk, EntriesAreCountedFromTheSize)
{
    Bytes body;
    body.le16(3).le16(1); // the UID count says one; the size holds three
    body.raw(entry(1, "ATU_00000001", "AT_00031001_01", "AP_00031001").data);
    body.raw(entry(2, "", "", "").data);
    body.raw(entry(3, std::string("AT\0U", 4), "x", "").data);
    ASSERT_EQ(body.size(), 124u);

    ChnaChunk const chunk = read(body, 124);
    EXPECT_EQ(chunk.numTracks, 3);
    EXPECT_EQ(chunk.numUIDs, 1);
    ASSERT_EQ(chunk.trackIndices.Size(), 3u);
    EXPECT_EQ(chunk.trackIndices[2], 3);
    EXPECT_EQ(chunk.uids[0].ToStdString(), "ATU_00000001");
    EXPECT_EQ(chunk.trackReferences[0].ToStdString(), "AT_00031001_01");
    EXPECT_EQ(chunk.packReferences[0].ToStdString(), "AP_00031001");
    // An all-zero field is empty; any other keeps its whole width, zero bytes included.
    EXPECT_EQ(chunk.uids[1].ToStdString(), "");
    EXPECT_EQ(chunk.uids[2].ToStdString(), std::string("AT\0U", 4) + std::string(8, '\0'));
}

TEST(ChnaChunk, ShortOrOverstatedBodies)
{
    Bytes body;
    body.le16(1).le16(1).raw(entry(1, "u", "t", "p").data);
    EXPECT_EQ(read(body, 43).trackIndices.Size(), 0u);
    // A size far beyond the stream makes entries only for the bytes there are.
    ChnaChunk const chunk = read(body, 0x7FFFFFF0);
    EXPECT_EQ(chunk.trackIndices.Size(), 1u);
    EXPECT_EQ(chunk.uids[0].ToStdString(), std::string("u") + std::string(11, '\0'));
}
