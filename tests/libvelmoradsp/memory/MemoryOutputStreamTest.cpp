/*
 * Checks MemoryOutputStream: how its capacity grows, how the write position moves back to
 * overwrite and to the end to extend, that typed writes read back through MemoryInputStream, and
 * that refused growth reports false without spoiling later writes.
 */
#include "memory/MemoryInputStream.h"
#include "memory/MemoryOutputStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

using kvx::MemoryInputStream;
using kvx::MemoryOutputStream;
using kvx::String;

TEST(MemoryOutputStream, GrowsByHalfPlus32RoundedTo32)
{
    MemoryOutputStream stream(0);
    EXPECT_EQ(stream.GetCapacity(), 0u);
    char const bytes[64] = {};
    // Growth takes the needed size plus half of it plus 32, rounded down to a multiple of 32.
    // Writing 10 gives 10 + 5 + 32 = 47, which becomes 32; needing 40 gives 40 + 20 + 32 = 92,
    // which becomes 64.
    stream.Write(bytes, 10);
    EXPECT_EQ(stream.GetCapacity(), 32u);
    stream.Write(bytes, 30);
    EXPECT_EQ(stream.GetCapacity(), 64u);
    EXPECT_EQ(stream.GetDataSize(), 40u);

    // Growth is capped at 1 MiB of extra room.
    MemoryOutputStream big(0);
    big.WriteRepeatedByte(1, 4000000);
    // Here the extra half would be 2000000, so it is capped at 1048576 before the 32 and the
    // rounding are applied.
    EXPECT_EQ(big.GetCapacity(), (4000000ul + 1048576ul + 32ul) & ~31ul);

    // A reserved capacity of 100 holds 50 bytes without growing.
    MemoryOutputStream reserved(100);
    reserved.Write(bytes, 50);
    EXPECT_EQ(reserved.GetCapacity(), 100u);
}

TEST(MemoryOutputStream, Positions)
{
    MemoryOutputStream stream(0);
    stream << "0123456789";
    // -1 leaves the position at the end (10) and succeeds. A position past the data size fails and
    // keeps the position.
    EXPECT_TRUE(stream.SetPosition(-1));
    EXPECT_EQ(stream.GetPosition(), 10);
    EXPECT_FALSE(stream.SetPosition(11));
    EXPECT_EQ(stream.GetPosition(), 10);
    EXPECT_TRUE(stream.SetPosition(2));
    // Bytes at the position are overwritten, not pushed along.
    stream << "ab";
    EXPECT_EQ(stream.ConvertToUTF8().ToStdString(), "01ab456789");
    EXPECT_TRUE(stream.SetPosition(9));
    // Writing past the end of the data extends it, so the size becomes 12.
    stream << "XYZ";
    EXPECT_EQ(stream.GetDataSize(), 12u);
    // STREQ relies on a zero byte stored just after the data.
    EXPECT_STREQ(stream.GetData(), "01ab45678XYZ");
    // A null pointer with length 0 is accepted as an empty write.
    EXPECT_TRUE(stream.Write(nullptr, 0));
}

TEST(MemoryOutputStream, TypedWritesRoundTrip)
{
    MemoryOutputStream stream(0);
    stream.WriteIntBigEndian(-258);
    stream.WriteInt64BigEndian(std::numeric_limits<int64_t>::min() + 5);
    stream.WriteFloatBigEndian(-1.25f);
    stream.WriteByte('q');
    stream.WriteString(String("text"));
    stream.WriteString(String());
    // Streaming a String writes all of its bytes, including the embedded zero, with no terminator;
    // a char writes one byte.
    stream << 'c' << String::FromUTF8("a\0b", 3);

    // -258 in big-endian order is ff ff fe fe.
    EXPECT_EQ(std::memcmp(stream.GetData(), "\xff\xff\xfe\xfe", 4), 0);
    MemoryInputStream in(stream.GetData(), stream.GetDataSize());
    EXPECT_EQ(in.ReadIntBigEndian(), -258);
    EXPECT_EQ(in.ReadInt64BigEndian(), std::numeric_limits<int64_t>::min() + 5);
    EXPECT_EQ(in.ReadFloatBigEndian(), -1.25f);
    EXPECT_EQ(in.ReadByte(), 'q');
    EXPECT_EQ(in.ReadString().ToStdString(), "text");
    // An empty WriteString still writes its terminator, so one zero byte reads back here.
    EXPECT_EQ(in.ReadByte(), 0);
    EXPECT_EQ(in.ReadByte(), 'c');
    EXPECT_EQ(in.ReadByte(), 'a');
    EXPECT_EQ(in.ReadByte(), 0);
    EXPECT_EQ(in.ReadByte(), 'b');
    EXPECT_TRUE(in.IsExhausted());

    MemoryOutputStream empty(0);
    empty.WriteString(String());
    EXPECT_EQ(empty.GetDataSize(), 1u);
}

TEST(MemoryOutputStream, RefusedGrowthReportsFalse)
{
    MemoryOutputStream stream(0);
    // 7e9 bytes is over the limit, so the write returns false, and the stream still takes later
    // writes, holding only "xxx".
    EXPECT_FALSE(stream.WriteRepeatedByte(0, 7000000000ul));
    EXPECT_TRUE(stream.WriteRepeatedByte('x', 3));
    EXPECT_EQ(stream.ConvertToUTF8().ToStdString(), "xxx");
}
