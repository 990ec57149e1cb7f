/*
 * Checks MemoryInputStream over a borrowed byte range. It covers typed reads in little-endian
 * order (no suffix) and big-endian order, what a read too short for its type returns,
 * zero-terminated strings, clamping of positions and skips, and copying into a MemoryBlock.
 */
#include "memory/MemoryBlock.h"
#include "memory/MemoryInputStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using kvx::MemoryInputStream;

namespace {

// The stream only borrows its bytes: the caller keeps them alive.
MemoryInputStream streamOf(std::string const& bytes)
{
    // The range is the string's bytes without any terminator. A temporary string passed in lives
    // only to the end of the calling expression.
    return MemoryInputStream(bytes.data(), bytes.size());
}

// Ten bytes, so clamped positions end at 10.
std::string const digits("0123456789");

} // namespace

TEST(MemoryInputStream, TypedReadsInBothByteOrders)
{
    // The length is explicit because the leading zero bytes would end a C string. Big-endian 00 00
    // 01 02 is 258, and little-endian it is 0x02010000, which is 33619968.
    std::string const bytes("\x00\x00\x01\x02", 4);
    EXPECT_EQ(streamOf(bytes).ReadIntBigEndian(), 258);
    EXPECT_EQ(streamOf(bytes).ReadInt(), 33619968);
    EXPECT_EQ(streamOf(bytes).ReadUnsignedIntBigEndian(), 258u);
    EXPECT_EQ(streamOf("\xff\xff\xff\xfe").ReadUnsignedInt(), 0xfeffffffu);
    EXPECT_EQ(streamOf("\xff\xfe").ReadShortBigEndian(), -2);
    EXPECT_EQ(streamOf("\xfe\xff").ReadShort(), -2);
    EXPECT_EQ(streamOf(std::string("\x01\x00\x00\x00\x00\x00\x00\x80", 8)).ReadInt64(),
              static_cast<int64_t>(0x8000000000000001ull));
    EXPECT_EQ(streamOf(std::string("\x80\x00\x00\x00\x00\x00\x00\x01", 8)).ReadInt64BigEndian(),
              static_cast<int64_t>(0x8000000000000001ull));
    EXPECT_EQ(streamOf(std::string("\x3f\xc0\x00\x00", 4)).ReadFloatBigEndian(), 1.5f);
    EXPECT_EQ(streamOf(std::string("\xc0\x04\x00\x00\x00\x00\x00\x00", 8)).ReadDoubleBigEndian(), -2.5);
    EXPECT_EQ(streamOf("\xf0").ReadByte(), static_cast<char>(0xf0));
}

TEST(MemoryInputStream, ShortReadsGiveZeroAndConsumeWhatCame)
{
    std::string const bytes("\x01\x02\x03", 3);
    auto stream = streamOf(bytes);
    // Three bytes cannot make an int, so the read returns 0 and still consumes all three.
    EXPECT_EQ(stream.ReadIntBigEndian(), 0);
    EXPECT_TRUE(stream.IsExhausted());
    auto little = streamOf(bytes);
    EXPECT_EQ(little.ReadInt(), 0);
    EXPECT_EQ(little.GetPosition(), 3);
    // Once the stream is exhausted, every typed read returns zero.
    EXPECT_EQ(little.ReadByte(), 0);
    EXPECT_EQ(little.ReadDoubleBigEndian(), 0.0);
}

TEST(MemoryInputStream, ReadString)
{
    std::string const bytes("abc\0def", 7);
    auto stream = streamOf(bytes);
    // Reading stops at the zero byte and consumes it, which leaves the position at 4.
    EXPECT_EQ(stream.ReadString().ToStdString(), "abc");
    EXPECT_EQ(stream.GetPosition(), 4);
    // The last string has no terminator and ends where the data ends. After that, an empty string
    // comes back.
    EXPECT_EQ(stream.ReadString().ToStdString(), "def");
    EXPECT_EQ(stream.ReadString().ToStdString(), "");

    std::string const long300(300, 'q');
    // A 300-byte string with no terminator comes back whole.
    EXPECT_EQ(streamOf(long300).ReadString().ToStdString(), long300);
    EXPECT_EQ(streamOf(std::string(1, '\0')).ReadString().ToStdString(), "");
}

TEST(MemoryInputStream, PositionsClampToTheData)
{
    auto stream = streamOf(digits);
    // SetPosition clamps to the range 0 to size and still reports success.
    EXPECT_TRUE(stream.SetPosition(-5));
    EXPECT_EQ(stream.GetPosition(), 0);
    EXPECT_TRUE(stream.SetPosition(99));
    EXPECT_EQ(stream.GetPosition(), 10);
    EXPECT_TRUE(stream.IsExhausted());
    char c;
    EXPECT_EQ(stream.Read(&c, 1), 0);

    stream.SetPosition(2);
    EXPECT_EQ(stream.GetNumBytesRemaining(), 8);
    stream.SkipNextBytes(3);
    EXPECT_EQ(stream.GetPosition(), 5);
    // Skipping past the end clamps at the end.
    stream.SkipNextBytes(100);
    EXPECT_EQ(stream.GetPosition(), 10);
    char buffer[4];
    // A negative count reads nothing.
    EXPECT_EQ(stream.Read(buffer, -1), 0);
}

TEST(MemoryInputStream, ReadIntoMemoryBlock)
{
    auto stream = streamOf(digits);
    kvx::MemoryBlock block;
    // The block is resized to what was read, and -1 asks for everything that remains.
    EXPECT_EQ(stream.ReadIntoMemoryBlock(block, 4), 4);
    EXPECT_EQ(block.ToString().ToStdString(), "0123");
    EXPECT_EQ(stream.ReadIntoMemoryBlock(block, -1), 6);
    EXPECT_EQ(block.ToString().ToStdString(), "456789");
    // A count of 0 reads nothing and leaves the block's size alone.
    EXPECT_EQ(stream.ReadIntoMemoryBlock(block, 0), 0);
    EXPECT_EQ(block.GetSize(), 6u);
    // Nothing remains: the block still takes the asked size, and none of it is valid.
    EXPECT_EQ(stream.ReadIntoMemoryBlock(block, 3), 0);
    EXPECT_EQ(block.GetSize(), 3u);
}
