/*
 * Tests that OscPacketText::describe turns raw OSC packets into one line of text. Messages and
 * bundles are built and serialised with liblo. A message shows as its address followed by its
 * arguments, and a bundle shows as its messages in brackets. Bytes that do not parse show as a
 * byte count and a hex dump.
 */
#include "OscPacketText.h"

#include <gtest/gtest.h>

#include <lo/lo.h>

#include <cstdlib>

using maxhost::OscPacketText;

namespace {

// Copies the serialised packet into a vector and then frees the buffer that liblo allocated,
// because the serialise calls here get a null destination.
std::vector<unsigned char> bytesOf(void* data, size_t size)
{
    std::vector<unsigned char> bytes(static_cast<unsigned char*>(data), static_cast<unsigned char*>(data) + size);
    std::free(data);
    return bytes;
}

std::vector<unsigned char> message(const char* address, lo_message m)
{
    size_t size = 0;
    void* data = lo_message_serialise(m, address, nullptr, &size);
    return bytesOf(data, size);
}

TEST(OscPacketText, ShowsAMessageWithItsArguments)
{
    lo_message m = lo_message_new();
    lo_message_add_int32(m, -3);
    lo_message_add_int64(m, 5000000000LL);
    lo_message_add_float(m, 0.25f);
    lo_message_add_double(m, 1.5);
    lo_message_add_string(m, "two words");
    lo_message_add_true(m);
    unsigned char blob[3] = {1, 2, 3};
    lo_blob b = lo_blob_new(3, blob);
    lo_message_add_blob(m, b);
    // Each argument type has its own form: integers and floats plainly, the string quoted, true as
    // a word, and the blob as only its length.
    EXPECT_EQ(OscPacketText::describe(message("/a/b", m)), "/a/b -3 5000000000 0.25 1.5 \"two words\" true <blob 3 bytes>");
    lo_blob_free(b);
    lo_message_free(m);
}

TEST(OscPacketText, ShowsABundleAsItsMessages)
{
    lo_timetag now {0, 1};
    lo_bundle bundle = lo_bundle_new(now);
    lo_message a = lo_message_new();
    lo_message_add_int32(a, 1);
    lo_message b = lo_message_new();
    lo_bundle_add_message(bundle, "/a", a);
    lo_bundle_add_message(bundle, "/b", b);
    size_t size = 0;
    void* data = lo_bundle_serialise(bundle, nullptr, &size);
    // A message with no arguments, such as /b, shows as its address alone, and the bundle's
    // messages are joined by "; ".
    EXPECT_EQ(OscPacketText::describe(bytesOf(data, size)), "[/a 1; /b]");
    lo_bundle_free_recursive(bundle);
    lo_bundle empty = lo_bundle_new(now);
    data = lo_bundle_serialise(empty, nullptr, &size);
    EXPECT_EQ(OscPacketText::describe(bytesOf(data, size)), "[]");
    lo_bundle_free(empty);
}

TEST(OscPacketText, ShowsBytesThatDoNotDecodeAsHexadecimal)
{
    // "/a" and its terminator with no padding or type tags is not a whole message, so it falls
    // back to hex, two lowercase digits per byte.
    EXPECT_EQ(OscPacketText::describe({'/', 'a', 0}), "<3 bytes: 2f 61 00>");
    EXPECT_EQ(OscPacketText::describe({}), "<0 bytes:>");
    // The type tags promise an int32, but only two of its four bytes follow, so the whole packet
    // is shown as bytes.
    EXPECT_EQ(OscPacketText::describe({'/', 'a', 0, 0, ',', 'i', 0, 0, 0, 1}), "<10 bytes: 2f 61 00 00 2c 69 00 00 00 01>");
}

} // namespace
