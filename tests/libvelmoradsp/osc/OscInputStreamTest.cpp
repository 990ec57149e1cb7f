/*
 * Tests for OscInputStream, the decoder that turns raw OSC packet bytes into an OscBundle, mostly
 * driven through OscHelper::CreateFromData. Packets are assembled with the Packet builder, whose
 * element call adds a size-prefixed bundle element after a bundleHeader. The tests cover decoding
 * message and bundle packets, the exact text of each error, the bound on bundle nesting, reuse of
 * one bundle across packets without allocation, padding rules for every text length, and decoded
 * messages that stay valid after their bundle is gone.
 */
#include "osc/OscHelper.h"
#include "osc/OscInputStream.h"

#include "AllocationCounter.h"
#include "OscPacketBuilder.h"
#include "OscTestSupport.h"

#include <gtest/gtest.h>

#include <bit>
#include <functional>

using kvx::OscBundle;
using kvx::OscHelper;
using kvx::OscInputStream;
using kvx::OscMessage;
using osc_test::bundleHeader;
using osc_test::errorOf;
using osc_test::linesOf;
using osc_test::Packet;

namespace {

// Every packet, even a bare message, is decoded into a bundle.
OscBundle decode(Packet const& packet)
{
    return OscHelper::CreateFromData(packet.ptr(), packet.size());
}

// Returns the text of the error decoding raises, for comparison with the expected message.
std::string decodeError(Packet const& packet)
{
    return errorOf([&] { decode(packet); });
}

// Writes only the address and the type tag string; callers append the argument bytes that the tags
// call for.
Packet message(std::string const& address, std::string const& tags)
{
    return Packet().str(address).str(tags);
}

} // namespace

TEST(OscInputStream, ReadsTheExamplePackets)
{
    Packet const a42 = Packet().bytes({0x2f, 0x61, 0, 0, 0x2c, 0x69, 0, 0, 0, 0, 0, 0x2a});
    OscBundle const bundle = decode(a42);
    // A packet holding a bare message is wrapped in a bundle with the default time tag 1.
    EXPECT_EQ(bundle.GetTimeTag(), 1u);
    ASSERT_EQ(bundle.GetNumElements(), 1u);
    OscMessage const& m = *bundle[0].GetMessage();
    EXPECT_EQ(m.ToString().ToStdString(), "/a 42");
    EXPECT_EQ(m[0].GetType(), 'i');

    // A float64 on the wire becomes a 32-bit float argument.
    OscBundle const d = decode(message("/d", ",d").i64(std::bit_cast<uint64_t>(0.1)));
    EXPECT_EQ((*d[0].GetMessage())[0].GetType(), 'f');
    EXPECT_EQ((*d[0].GetMessage())[0].GetFloat32(), 0.1f);

    // Strings of every length modulo 4, and blobs.
    OscBundle const s = decode(message("/s", ",sssb").str("").str("abc").str("abcd").i32(5).raw("12345").bytes({0, 0, 0}));
    OscMessage const& sm = *s[0].GetMessage();
    EXPECT_EQ(sm[1].GetString().ToStdString(), "abc");
    EXPECT_EQ(sm[2].GetString().ToStdString(), "abcd");
    // The blob is a size word of 5, its five bytes, and three zero bytes that pad it to a multiple
    // of four.
    EXPECT_EQ(sm[3].GetBlob().GetSize(), 5u);
    EXPECT_EQ(std::string(sm[3].GetBlob().GetData(), 5), "12345");

    // An empty bundle keeps the full 64-bit time tag it was sent with.
    OscBundle const empty = decode(bundleHeader(0x1234567890abcdefull));
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_EQ(empty.GetTimeTag(), 0x1234567890abcdefull);

    Packet const one = bundleHeader(9).element(a42);
    // 32 bytes = 16 for the bundle header (the "#bundle" string and an 8-byte time tag) + 4 for
    // the element size + 12 for the message.
    ASSERT_EQ(one.size(), 32u);
    EXPECT_EQ(linesOf(decode(one)), (std::vector<std::string>{"/a 42"}));
    EXPECT_EQ(decode(one).GetTimeTag(), 9u);
}

TEST(OscInputStream, NestedBundlesKeepTheirStructureAndTimeTags)
{
    // The inner bundle stays a bundle element with its own tag 3 rather than being merged into the
    // outer one.
    Packet const inner = bundleHeader(3).element(message("/b", ",i").i32(2));
    Packet const outer = bundleHeader(2).element(message("/a", ",").raw("")).element(inner);
    OscBundle const bundle = decode(outer);
    EXPECT_EQ(bundle.GetTimeTag(), 2u);
    ASSERT_EQ(bundle.GetNumElements(), 2u);
    ASSERT_NE(bundle[1].GetBundle(), nullptr);
    EXPECT_EQ(bundle[1].GetBundle()->GetTimeTag(), 3u);
    EXPECT_EQ(linesOf(*bundle[1].GetBundle()), (std::vector<std::string>{"/b 2"}));
}

TEST(OscInputStream, ErrorTexts)
{
    // Each case breaks a valid packet at one point. An element claiming 13 bytes when only the
    // 12-byte message follows runs out of input, while a claim of 11 leaves the message
    // overrunning its element and is reported as a wrong content size.
    Packet const a42 = message("/a", ",i").i32(42);
    struct {
        Packet packet;
        std::string error;
    } const cases[] = {
        {message("/a", ",i").bytes({0, 0}), "OSC input stream exhausted while reading int32"},
        {message("/a", ",h").i32(1), "OSC input stream exhausted while reading int64"},
        {message("/a", ",f").bytes({0, 0}), "OSC input stream exhausted while reading float"},
        {message("/a", ",d").i32(1), "OSC input stream exhausted while reading double"},
        {message("/a", ",s").bytes({'a', 0}), "OSC input stream exhausted while reading string"},
        {message("/a", ",s").raw("abcd"), "OSC input stream exhausted before finding null terminator of string"},
        {message("/a", ",b").bytes({0, 0}), "OSC input stream exhausted while reading blob"},
        {message("/a", ",b").i32(100).i32(0).i32(0), "OSC input stream exhausted before reaching end of blob"},
        {message("/a", ",b").i32(0xffffffff).i32(0), "OSC input stream exhausted before reaching end of blob"},
        {Packet().raw("/a").bytes({0, 1}).str(","), "OSC input stream format error: missing padding zeros"},
        {message("/a", ",b").i32(1).bytes({7, 0, 0}), "OSC input stream format error: missing padding zeros"},
        {Packet().str("/a").bytes({',', 'i'}), "OSC input stream exhausted while reading type tag string"},
        {Packet().str("/a").raw(",iii"), "OSC input stream exhausted while reading type tag string"},
        {Packet().str("/a").str("i"), "OSC input stream format error: expected type tag string"},
        {message("/a", ",x"), "OSC input stream format error: encountered unsupported type tag : x"},
        {message("/a", ",N"), "OSC input stream: internal error while reading message argument"},
        {message("/a", ",I"), "OSC input stream: internal error while reading message argument"},
        {message("/a", ",r").i32(0), "OSC input stream: internal error while reading message argument"},
        {Packet().str("#bundle").i32(0), "OSC input stream exhausted while reading bundle"},
        {Packet().str("#bundlX").i64(1), "OSC input stream format error: bundle does not start with string '#bundle'"},
        {bundleHeader().i32(2).i32(0), "OSC input stream format error: invalid bundle element size"},
        {bundleHeader().i32(13).raw(a42.get()), "OSC input stream exhausted while reading bundle element content"},
        {bundleHeader().i32(0xfffffff0).raw(a42.get()),
         "OSC input stream exhausted while reading bundle element content"},
        {bundleHeader().i32(11).raw(a42.get()),
         "OSC input stream format error: wrong element content size encountered while reading message"},
        {bundleHeader().bytes({0, 0}),
         "OSC input stream format error: wrong element content size encountered while reading bundle"},
        {Packet(), "OSC input stream: invalid bundle element content"},
        {Packet().raw("abcd"), "OSC input stream: invalid bundle element content (starting with a)"},
        {Packet().raw("#bu"), "OSC input stream format error: invalid size"},
        {Packet(a42).bytes({0, 0, 0, 0}),
         "OSC input stream format error: wrong element content size encountered while reading message"},
        {message("/a b", ","), "\"/a b\" is not a valid OSC address pattern, as it contains the \" \" character."
                               " Maybe you wanted to send an address pattern followed by arguments, but things are"
                               " incorrectly typed as a string ?"},
    };
    // The packet bytes are printed on failure so the failing case can be found.
    for (auto const& c : cases)
        EXPECT_EQ(decodeError(c.packet), c.error) << testing::PrintToString(c.packet.get());
}

TEST(OscInputStream, PrimitiveReadsNeedTheirWholeSize)
{
    // Seven bytes are one short of a time tag, and three are one short of an element size word.
    Packet const short3 = Packet().bytes({1, 2, 3});
    Packet const short7 = Packet().bytes({1, 2, 3, 4, 5, 6, 7});
    struct {
        Packet const& packet;
        std::function<void(OscInputStream&)> read;
        char const* error;
    } const cases[] = {
        {short7, [](OscInputStream& s) { s.ReadTimeTag(); }, "OSC input stream exhausted while reading time tag"},
        {short3, [](OscInputStream& s) { s.ReadElement(); },
         "OSC input stream exhausted while reading bundle element size"},
        {short3, [](OscInputStream& s) { s.ReadBundle(100); }, "OSC input stream exhausted while reading bundle"},
    };
    for (auto const& c : cases)
        EXPECT_EQ(errorOf([&] {
                      OscInputStream stream(c.packet.ptr(), c.packet.size());
                      c.read(stream);
                  }),
                  c.error);
    OscInputStream stream(short7.ptr(), short7.size());
    // Words are read big-endian: bytes 1, 2, 3, 4 give 0x01020304.
    EXPECT_EQ(stream.ReadInt32(), 0x01020304);
}

// Each nesting level costs a few stack frames: without a bound, a packet of a
// few megabytes made of nothing but bundle headers would exhaust the stack.
TEST(OscInputStream, BundleNestingIsBounded)
{
    // Built from the outside in: each bundle's one element is the next bundle.
    auto nested = [](unsigned int depth) {
        // The size written before each inner bundle counts that bundle's 16-byte header, one
        // 4-byte size word and the innermost message, plus 20 bytes (header and size word) for
        // each level still inside it. At depth 2 the single size word is innermost.size() + 4 +
        // 16.
        Packet const innermost = message("/deep", ",");
        Packet packet;
        for (unsigned int level = depth; level >= 1; --level) {
            packet.raw(bundleHeader().get());
            if (level > 1)
                packet.i32(static_cast<uint32_t>(innermost.size() + 4 + 20 * (level - 2) + 16));
        }
        return packet.element(innermost);
    };
    // Exactly maximumBundleDepth levels decode, one more fails, and a depth of 100000 fails with
    // the same text rather than recursing that deep.
    OscBundle const deepest = decode(nested(OscInputStream::maximumBundleDepth));
    EXPECT_EQ(deepest.GetNumMessages(), 1u);
    EXPECT_EQ(decodeError(nested(OscInputStream::maximumBundleDepth + 1)),
              "OSC input stream format error: bundles nested deeper than 64 levels");
    EXPECT_EQ(decodeError(nested(100000)), "OSC input stream format error: bundles nested deeper than 64 levels");
}

// Decoding packets of different shapes one after another into one bundle
// gives what decoding each into a new bundle gives; a failure leaves it empty.
TEST(OscInputStream, DecodingIntoOneBundleEqualsDecodingIntoNewOnes)
{
    Packet const report = bundleHeader(7)
                              .element(message("/played/total", ",f").i32(std::bit_cast<uint32_t>(12.5f)))
                              .element(message("/file", ",s").str("/a/rather/long/path/to/some take.wav"))
                              .element(message("/state", ",si").str("playing").i32(3));
    // The shapes differ in element count, nesting, argument types and address lengths, and the
    // report recurs after other shapes, so storage left over from an earlier packet must not leak
    // into a later one.
    std::vector<Packet> const packets = {
        report,
        message("/alone", ",").raw(""),
        bundleHeader(2).element(message("/a", ",i").i32(1)).element(bundleHeader(3).element(message("/b", ",T").raw(""))),
        bundleHeader(4).element(message("/file", ",i").i32(9)).element(message("/played/*", ",ff").i32(std::bit_cast<uint32_t>(1.0f)).i32(std::bit_cast<uint32_t>(2.0f))),
        report,
        bundleHeader(5),
    };
    OscBundle reused;
    for (Packet const& packet : packets) {
        OscInputStream(packet.ptr(), packet.size()).ReadPacketInto(reused);
        EXPECT_EQ(reused, decode(packet));
        // The time tag is compared on its own as well as through equality.
        EXPECT_EQ(reused.GetTimeTag(), decode(packet).GetTimeTag());
    }
    OscInputStream(report.ptr(), report.size()).ReadPacketInto(reused);
    Packet const broken = bundleHeader(1).element(message("/x", ",i").i32(1)).bytes({0, 0, 0, 9});
    // A trailing size word of 9 with nothing behind it makes decoding throw after a full report
    // was held, and the bundle is then left empty, not partly filled or still holding the report.
    EXPECT_FALSE(errorOf([&] { OscInputStream(broken.ptr(), broken.size()).ReadPacketInto(reused); }).empty());
    EXPECT_TRUE(reused.IsEmpty());
}

// A receiver that decodes its packets into the same bundle allocates nothing
// once the bundle has held a packet of the same shape.
TEST(OscInputStream, SteadyDecodingAllocatesNothing)
{
    Packet const report = bundleHeader(1)
                              .element(message("/played/total", ",f").i32(std::bit_cast<uint32_t>(12.5f)))
                              .element(message("/a/long/address/of/the/player", ",s").str("/a/rather/long/path/to/some take.wav"))
                              .element(message("/state", ",siT").str("playing").i32(3));
    OscBundle reused;
    // The first decode sizes the reused bundle for this shape; only the decodes after the counter
    // is created are counted.
    OscInputStream(report.ptr(), report.size()).ReadPacketInto(reused);
    testing_support::AllocationCounter counter;
    for (int i = 0; i < 3; ++i)
        OscInputStream(report.ptr(), report.size()).ReadPacketInto(reused);
    EXPECT_EQ(counter.count(), 0);
    EXPECT_EQ(reused, decode(report));
}

// Texts are read a word at a time: every length meets the end of a word at
// another place of its terminator and padding.
TEST(OscInputStream, TextsOfEveryLengthAndTheirPadding)
{
    for (unsigned long length = 0; length < 18; ++length) {
        std::string const text(length, 'x');
        std::string const address = "/" + text;
        SCOPED_TRACE(length);
        OscBundle const decoded = decode(message(address, ",s").str(text));
        ASSERT_EQ(decoded.GetNumElements(), 1u);
        EXPECT_EQ(decoded[0].GetMessage()->GetAddressPattern().GetText().ToStdString(), address);
        EXPECT_EQ((*decoded[0].GetMessage())[0].GetString().ToStdString(), text);

        // The terminator and padding together fill the text to a multiple of four bytes, so
        // padding = 3 - length % 4: length 5 has a 1-byte terminator and 2 padding bytes.
        unsigned long const padding = 3 - length % 4;
        for (unsigned long at = 0; at < padding; ++at) {
            std::string padded(padding, '\0');
            // One padding byte is made nonzero, in each possible position in turn.
            padded[at] = 1;
            Packet const dirty = message("/a", ",s").raw(text).bytes({0}).raw(padded);
            EXPECT_EQ(decodeError(dirty), "OSC input stream format error: missing padding zeros") << at;
        }
        // Shorter texts end within the first word, which must be whole.
        if (padding > 0 && length >= 4) {
            Packet const cut = message("/a", ",s").raw(text).bytes({0});
            EXPECT_EQ(decodeError(cut), "OSC input stream format error: missing padding zeros");
        }
    }
}

// The messages of a decoded packet share one block: each lives on in
// whatever holds it after the bundle is gone.
TEST(OscInputStream, MessagesOutliveTheBundleTheyWereDecodedInto)
{
    Packet const report = bundleHeader(7)
                              .element(message("/played/total", ",f").i32(std::bit_cast<uint32_t>(12.5f)))
                              .element(message("/file", ",s").str("/a/rather/long/path/to/some take.wav"))
                              .element(bundleHeader(3).element(message("/b", ",T").raw("")))
                              .element(message("/state", ",si").str("playing").i32(3));
    OscBundle kept;
    OscBundle copy;
    {
        OscBundle decoded = decode(report);
        // The copy is taken before elements are moved out, so it must still equal a fresh decode
        // afterwards.
        copy = decoded;
        // Elements 1 and 3 are the /file and /state messages; element 2 is the nested bundle and
        // is left behind.
        kept.Add(std::move(decoded[1]));
        kept.Add(std::move(decoded[3]));
    }
    EXPECT_EQ(linesOf(kept), (std::vector<std::string>{"/file \"/a/rather/long/path/to/some take.wav\"",
                                                       "/state \"playing\" 3"}));
    EXPECT_EQ(copy, decode(report));
}
