/*
 * Tests the AIFF header reader against files made with sox. It checks the fields that read fills
 * in t_sndfileinfo, the conversion of 80-bit extended values and the marker chunk returned as a
 * sysmem block in machine byte order. Further tests cover a truncated chunk and input that is not
 * AIFF. Whenever read sets info.markers, the caller owns that block and must free it with
 * sysmem_freeptr.
 */
#include "AiffHeader.h"

#include "HostFixtures.h"

#include "ext_sysmem.h"

#include <gtest/gtest.h>

#include <cstring>

using maxhost::AiffHeader;

namespace {

// memcpy reads a T from any offset, since marker fields sit at unaligned positions in the block.
template <typename T>
T native(const char* block, size_t offset)
{
    T value;
    std::memcpy(&value, block + offset, sizeof value);
    return value;
}

TEST(AiffHeader, ReadsTheSampleRateFromThe80BitField)
{
    const struct {
        int rate;
        int channels;
        const char* extension;
        const char* extra;
    } cases[] = {
        {8000, 1, "aif", ""},
        {22050, 2, "aif", ""},
        {44100, 1, "aifc", "-e signed-integer"},
        {96000, 3, "aifc", "-e signed-integer"},
    };
    testing_support::TempDir dir;
    for (const auto& c : cases) {
        std::filesystem::path file = dir / ("s" + std::to_string(c.rate) + "." + c.extension);
        // The expected frames are rate / 10, for example 800 at 8000 Hz, so the generated tone
        // must last a tenth of a second.
        hosttest::soxSine(file, c.rate, c.channels, c.extra);
        t_sndfileinfo info {};
        ASSERT_TRUE(AiffHeader::read(file, info)) << file;
        EXPECT_EQ(info.sr, c.rate);
        // Both sr and srate must carry the same rate.
        EXPECT_EQ(info.srate, c.rate);
        EXPECT_EQ(info.nchans, c.channels);
        EXPECT_EQ(info.frames, c.rate / 10);
        EXPECT_EQ(info.sampsize, 16);
        // The format field must hold one of two codes, chosen here by the file extension.
        EXPECT_EQ(info.format, std::string(c.extension) == "aif" ? 0x41494646u : 0x41494643u);
        EXPECT_EQ(info.markers, nullptr);
    }
}

TEST(AiffHeader, ConvertsExtendedValues)
{
    const unsigned char rate44100[10] = {0x40, 0x0e, 0xac, 0x44, 0, 0, 0, 0, 0, 0};
    const unsigned char half[10] = {0x3f, 0xfe, 0x80, 0, 0, 0, 0, 0, 0, 0};
    const unsigned char negative[10] = {0xc0, 0x00, 0x80, 0, 0, 0, 0, 0, 0, 0};
    const unsigned char zero[10] = {};
    EXPECT_EQ(AiffHeader::extendedToDouble(rate44100), 44100.0);
    EXPECT_EQ(AiffHeader::extendedToDouble(half), 0.5);
    EXPECT_EQ(AiffHeader::extendedToDouble(negative), -2.0);
    EXPECT_EQ(AiffHeader::extendedToDouble(zero), 0.0);
}

TEST(AiffHeader, HandsBackTheMarkerChunkInMachineOrder)
{
    testing_support::TempDir dir;
    std::filesystem::path file = dir / "m.aifc";
    hosttest::soxSine(file, 48000, 1, "-e signed-integer");
    // A 200-byte name exercises the one-byte length prefix, with a value well past the short
    // names.
    std::string longName(200, 'n');
    // The last marker uses the largest 16-bit id and a negative position, checking both width and
    // sign after the byte order is converted.
    std::vector<unsigned char> chunk = hosttest::markerChunk({{7, 100, "ab"}, {8, 2400, longName}, {65535, -1, ""}});
    hosttest::insertChunk(file, chunk);

    t_sndfileinfo info {};
    ASSERT_TRUE(AiffHeader::read(file, info));
    ASSERT_NE(info.markers, nullptr);
    const char* block = info.markers;
    // The block holds the whole chunk, its 8-byte id and size included.
    ASSERT_EQ(sysmem_ptrsize(info.markers), static_cast<long>(chunk.size()));
    EXPECT_EQ(native<t_uint32>(block, 0), 0x4d41524bu); // 'MARK'
    EXPECT_EQ(native<t_uint32>(block, 4), chunk.size() - 8);
    EXPECT_EQ(native<t_uint16>(block, 8), 3);
    EXPECT_EQ(native<t_uint16>(block, 10), 7);
    EXPECT_EQ(native<t_int32>(block, 12), 100);
    // The name starts at 10 + 2 + 4 + 1 = 17, after the count, the id, the position and the length
    // byte.
    EXPECT_EQ(std::string(block + 17, 2), "ab");
    size_t second = 10 + 7 + 2 + 1; // even name length: one pad byte
    EXPECT_EQ(native<t_uint16>(block, second), 8);
    EXPECT_EQ(native<t_int32>(block, second + 2), 2400);
    EXPECT_EQ(static_cast<unsigned char>(block[second + 6]), 200);
    // A length byte plus 200 name bytes is 201, an odd count, so one pad byte follows, as it did
    // for the first marker.
    size_t third = second + 7 + 200 + 1;
    EXPECT_EQ(native<t_uint16>(block, third), 65535);
    EXPECT_EQ(native<t_int32>(block, third + 2), -1);
    sysmem_freeptr(info.markers);
}

TEST(AiffHeader, TrustsChunkSizesOnlyAsFarAsTheFileGoes)
{
    testing_support::TempDir dir;
    std::filesystem::path file = dir / "t.aif";
    hosttest::soxSine(file, 22050, 1);
    std::vector<unsigned char> chunk = hosttest::markerChunk({{1, 5, "abc"}, {2, 6, "defg"}});
    chunk[4] = 0x7f; // claims about 2 GB
    // Only 14 bytes are appended: 8 of header, 2 of count and 4 of the first marker, so the file
    // ends inside that marker's position field.
    std::string bytes = testing_support::readFile(file) + std::string(chunk.begin(), chunk.end()).substr(0, 14);
    testing_support::writeFile(file, bytes);

    t_sndfileinfo info {};
    ASSERT_TRUE(AiffHeader::read(file, info));
    ASSERT_NE(info.markers, nullptr);
    // The block is cut to the bytes actually present, not to the size the chunk claims.
    EXPECT_EQ(sysmem_ptrsize(info.markers), 14);
    EXPECT_EQ(native<t_uint16>(info.markers, 8), 2);
    EXPECT_EQ(std::string(info.markers + 10, 4), std::string("\0\1\0\0", 4)) << "a marker cut short is left as it is";
    sysmem_freeptr(info.markers);
}

TEST(AiffHeader, RefusesWhatIsNotAnAiffFileWithACommonChunk)
{
    testing_support::TempDir dir;
    hosttest::soxSine(dir / "w.wav", 44100, 1);
    testing_support::writeFile(dir / "empty.aif", "");
    testing_support::writeFile(dir / "nocomm.aif", std::string("FORM\0\0\0\4AIFF", 12));
    // A WAV file, an empty file, a FORM with no common chunk and a missing path each make read
    // return false.
    for (const char* name : {"w.wav", "empty.aif", "nocomm.aif", "missing.aif"}) {
        t_sndfileinfo info {};
        EXPECT_FALSE(AiffHeader::read(dir / name, info)) << name;
    }
}

} // namespace
