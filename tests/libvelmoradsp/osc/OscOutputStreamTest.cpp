/*
 * Checks the bytes OscOutputStream writes for messages and bundles against packets built with the
 * Packet helpers, and that those bytes read back through OscHelper::CreateFromData. The bytesOf
 * helpers write into a fresh stream, expect the write to succeed and copy out exactly GetDataSize
 * bytes, so each comparison covers the whole packet. A last test checks that Reset lets one stream
 * write the same bundle again without allocating.
 */
#include "osc/OscHelper.h"
#include "osc/OscOutputStream.h"

#include "AllocationCounter.h"
#include "OscPacketBuilder.h"
#include "OscTestSupport.h"

#include <gtest/gtest.h>

#include <bit>
#include <limits>

using kvx::MemoryBlock;
using kvx::OscArgument;
using kvx::OscBundle;
using kvx::OscMessage;
using kvx::OscOutputStream;
using kvx::String;
using osc_test::bundleHeader;
using osc_test::Packet;

namespace {

std::string bytesOf(OscMessage const& message)
{
    OscOutputStream stream;
    EXPECT_TRUE(stream.WriteMessage(message));
    return std::string(stream.GetData(), stream.GetDataSize());
}

std::string bytesOf(OscBundle const& bundle)
{
    OscOutputStream stream;
    EXPECT_TRUE(stream.WriteBundle(bundle));
    return std::string(stream.GetData(), stream.GetDataSize());
}

// Builds a blob argument from raw bytes, so the tests can use bytes at or above 0x80 as well as
// plain text.
MemoryBlock blobOf(std::string const& bytes)
{
    MemoryBlock blob;
    blob.SetSize(bytes.size(), false);
    std::copy(bytes.begin(), bytes.end(), blob.GetData());
    return blob;
}

} // namespace

TEST(OscOutputStream, WritesTheExampleBytes)
{
    OscMessage a("/a");
    a.Add(42);
    EXPECT_EQ(bytesOf(a), Packet().bytes({0x2f, 0x61, 0, 0, 0x2c, 0x69, 0, 0, 0, 0, 0, 0x2a}).get());

    // A 64-bit integer keeps its tag and all its bits (it used to be cut to an 'i').
    OscMessage ihT("/a");
    ihT.Add(1);
    ihT.Add(5LL);
    ihT.Add(true);
    EXPECT_EQ(bytesOf(ihT), Packet().bytes({0x2f, 0x61, 0, 0, 0x2c, 0x69, 0x68, 0x54, 0, 0, 0, 0}).i32(1).i64(5).get());

    // Each expected size is the string plus its terminating zero, rounded up to a multiple of
    // four: "abc" needs 4 bytes and takes 4, "abcd" needs 5 and so takes 8.
    struct {
        std::string text;
        unsigned long bytes;
    } const strings[] = {{"", 4}, {"a", 4}, {"abc", 4}, {"abcd", 8}, {"abcdefg", 8}, {"abcdefgh", 12}};
    for (auto const& s : strings) {
        OscMessage m("/s");
        m.Add(String(s.text));
        // The two fours are the address "/s" and the type tag ",s", each padded to four bytes.
        EXPECT_EQ(bytesOf(m).size(), 4u + 4u + s.bytes) << s.text;
    }
    OscMessage blob("/b");
    blob.Add(OscArgument(blobOf("12345")));
    // A blob is its length as a 32-bit integer, then its bytes, then zeros up to the next multiple
    // of four: 5 bytes take 3 bytes of padding.
    EXPECT_EQ(bytesOf(blob), Packet().str("/b").str(",b").i32(5).raw("12345").bytes({0, 0, 0}).get());

    OscMessage d("/d");
    d.Add(OscArgument(0.1));
    // The double goes out as the 64 bits of its IEEE representation, which bit_cast reproduces for
    // the expected packet.
    EXPECT_EQ(bytesOf(d), Packet().str("/d").str(",d").i64(std::bit_cast<uint64_t>(0.1)).get());
}

TEST(OscOutputStream, WritesNestedBundlesWithTheirSizesAndTimeTags)
{
    OscBundle inner(OscMessage("/b"));
    inner.SetTimeTag(3);
    OscBundle outer(OscMessage("/a"));
    outer.Add(inner);
    outer.SetTimeTag(2);
    Packet const expected =
        bundleHeader(2).element(Packet().str("/a").str(",")).element(bundleHeader(3).element(Packet().str("/b").str(",")));
    EXPECT_EQ(bytesOf(outer), expected.get());
    // A default bundle with no elements writes only the header, with time tag 1, the OSC value for
    // immediately.
    EXPECT_EQ(bytesOf(OscBundle()), bundleHeader(1).get());
}

TEST(OscOutputStream, EveryTypeRoundTripsThroughTheReader)
{
    // The arguments reach the extremes of each type: the lowest and highest integers, the smallest
    // denormal float, negative zero and infinity.
    OscMessage all("/all/types");
    all.Add(std::numeric_limits<int>::min());
    all.Add(std::numeric_limits<long long>::min());
    all.Add(std::numeric_limits<long long>::max());
    all.Add(-1LL);
    all.Add(std::numeric_limits<float>::denorm_min());
    all.Add(-0.0f);
    all.Add(std::numeric_limits<float>::infinity());
    all.Add(true);
    all.Add(false);
    // Strings of 0 to 7 characters meet every padding length, and blobs of 0 to 5 bytes, each byte
    // at 0x80 or above, do the same for blobs.
    for (std::string text = ""; text.size() < 8; text += "x")
        all.Add(String(text));
    for (std::string bytes = ""; bytes.size() < 6; bytes += char(0x80 + bytes.size()))
        all.Add(OscArgument(blobOf(bytes)));

    OscBundle nested(all);
    // This time tag has bits set in both 32-bit halves, so losing either half would show.
    nested.SetTimeTag(0xfedcba9876543210ull);
    OscBundle outer;
    outer.Add(OscMessage("/"));
    outer.Add(nested);
    outer.Add(OscBundle());
    outer.Add(all);
    outer.SetTimeTag(42);

    std::string const bytes = bytesOf(outer);
    OscBundle const back = kvx::OscHelper::CreateFromData(bytes.data(), bytes.size());
    EXPECT_EQ(back, outer);
    // Element 3 of outer is the message all, and its argument 1 is the lowest long long.
    EXPECT_EQ((*back[3].GetMessage())[1].GetInt64(), std::numeric_limits<long long>::min());
    // Negative zero compares equal to zero, so only its bit pattern, the sign bit alone, shows
    // that the sign survived.
    EXPECT_EQ(std::bit_cast<uint32_t>((*back[3].GetMessage())[5].GetFloat32()), 0x80000000u);

    // A lone message is a packet too, and comes back in a bundle of its own.
    std::string const single = bytesOf(all);
    EXPECT_EQ(kvx::OscHelper::CreateFromData(single.data(), single.size()), OscBundle(all));
}

// A stream that is emptied and written again reuses its block: the same
// bytes, and no allocation.
TEST(OscOutputStream, ResetStreamWritesAgainWithoutAllocating)
{
    OscBundle bundle;
    bundle.AddMessage("/played/total", 12.5);
    bundle.AddMessage("/file", "/a/rather/long/path/to/some take.wav");
    OscOutputStream stream;
    ASSERT_TRUE(stream.WriteBundle(bundle));
    std::string const first(stream.GetData(), stream.GetDataSize());
    // The counter starts here, so the allocations of the first write do not count.
    testing_support::AllocationCounter counter;
    stream.Reset();
    ASSERT_TRUE(stream.WriteBundle(bundle));
    EXPECT_EQ(counter.count(), 0);
    EXPECT_EQ(std::string(stream.GetData(), stream.GetDataSize()), first);
    // The reused stream's bytes also match those from a fresh stream.
    EXPECT_EQ(first, bytesOf(bundle));
}
