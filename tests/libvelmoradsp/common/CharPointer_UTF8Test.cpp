/*
 * Checks that UTF-8 decoding tolerates broken sequences, how far reading and skipping move, and
 * how a comparison limited to a number of characters ranks strings.
 */
#include "common/CharPointer_UTF8.h"

#include <gtest/gtest.h>

using kvx::CharPointer_UTF8;

TEST(CharPointer_UTF8, DecodesLenientlyAndAdvancesByTheLeadByte)
{
    struct {
        char const* bytes;
        uint32_t character;
        long read, advanced;
    } const cases[] = {
        {"A", 0x41, 1, 1},
        {"\xc3\xa9", 0xE9, 2, 2},
        {"\xe2\x82\xac", 0x20AC, 3, 3},
        {"\xf0\x9f\x98\x80", 0x1F600, 4, 4},
        {"\xc3\x28", 0x03, 1, 2},
        {"\xbf", 0x3F, 1, 1},
        {"\xe2\x82", (0x02 << 6) | 0x02, 2, 3},
    };
    // When a sequence is broken, ReadAndAdvance stops after the bytes it used, while Advance skips
    // the whole length the lead byte announces: in the two-byte case whose second byte is no
    // continuation, one byte is read and two are skipped.
    for (auto const& c : cases) {
        CharPointer_UTF8 reader(c.bytes);
        EXPECT_EQ(reader.ReadAndAdvance(), c.character) << c.bytes;
        EXPECT_EQ(reader - CharPointer_UTF8(c.bytes), c.read) << c.bytes;
        CharPointer_UTF8 advancer(c.bytes);
        advancer.Advance();
        EXPECT_EQ(advancer.GetAddress() - c.bytes, c.advanced) << c.bytes;
    }
}

TEST(CharPointer_UTF8, CompareUpTo)
{
    CharPointer_UTF8 const abc("abc");
    EXPECT_EQ(abc.CompareUpTo(CharPointer_UTF8("abd"), 2), 0);
    EXPECT_EQ(abc.CompareUpTo(CharPointer_UTF8("abd"), 3), -1);
    EXPECT_EQ(CharPointer_UTF8("abd").CompareUpTo(abc, 10), 1);
    EXPECT_EQ(abc.CompareUpTo(CharPointer_UTF8("abc"), 10), 0);
    // A limit of zero makes any two strings compare equal.
    EXPECT_EQ(abc.CompareUpTo(CharPointer_UTF8("xyz"), 0), 0);
    // A string ranks above its own prefix.
    EXPECT_EQ(abc.CompareUpTo(CharPointer_UTF8("ab"), 10), 1);
    // A two-byte character ranks above "z", so bytes are not compared as signed chars.
    EXPECT_EQ(CharPointer_UTF8("\xc3\xa9").CompareUpTo(CharPointer_UTF8("z"), 1), 1);
}
