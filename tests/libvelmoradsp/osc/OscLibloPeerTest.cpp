// liblo, an OSC library written independently of ours, as the peer on the other
// end: packets it writes must decode into what it was given, and packets we
// write must read in liblo as the values we wrote.
#include "osc/OscHelper.h"
#include "osc/OscOutputStream.h"

#include "OscTestSupport.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>
#include <lo/lo.h>

#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using kvx::MemoryBlock;
using kvx::OscArgument;
using kvx::OscBundle;
using kvx::OscMessage;
using kvx::String;

namespace {

// One line per event of a packet, in the same words for both libraries:
// "[ <time tag>" and "]" around a bundle's contents, and one line per message.
using Events = std::vector<std::string>;

// Writes two lowercase hex digits per byte. The buffer holds three characters to leave room for
// snprintf's terminating null, so a byte 0xf0 becomes "f0".
std::string hexOf(void const* data, size_t size)
{
    std::string text;
    char digits[3];
    for (size_t i = 0; i < size; ++i) {
        std::snprintf(digits, sizeof digits, "%02x", static_cast<unsigned char>(static_cast<char const*>(data)[i]));
        text += digits;
    }
    return text;
}

// Floats are compared by their bit pattern in decimal, so a value that changes by even one bit in
// transit shows up as a different line.
std::string floatText(float v)
{
    return "f" + std::to_string(std::bit_cast<uint32_t>(v));
}

std::string doubleText(double v)
{
    return "d" + std::to_string(std::bit_cast<uint64_t>(v));
}

// Gives the type letter followed by the value. Types without a value, such as T and F, give just
// the letter, matching the words of LibloReader::onMessage.
std::string describe(OscArgument const& a)
{
    switch (a.GetType()) {
    case 'i':
        return "i" + std::to_string(a.GetInt32());
    case 'h':
        return "h" + std::to_string(a.GetInt64());
    case 'f':
        return floatText(a.GetFloat32());
    case 'd':
        return doubleText(a.GetFloat64());
    case 's':
        return "s'" + a.GetString().ToStdString() + "'";
    case 'b':
        return "b" + hexOf(a.GetBlob().GetData(), a.GetBlob().GetSize());
    default:
        return std::string(1, a.GetType());
    }
}

// Nested bundles are described recursively in place, so their brackets appear between the messages
// of the enclosing bundle, in packet order.
void describe(OscBundle const& bundle, Events& events)
{
    events.push_back("[ " + std::to_string(bundle.GetTimeTag()));
    for (unsigned long i = 0; i < bundle.GetNumElements(); ++i) {
        if (OscMessage const* m = bundle[i].GetMessage()) {
            std::string line = m->GetAddressPattern().GetText().ToStdString();
            for (unsigned long j = 0; j < m->GetNumArguments(); ++j)
                line += " " + describe((*m)[j]);
            events.push_back(line);
        } else {
            describe(*bundle[i].GetBundle(), events);
        }
    }
    events.push_back("]");
}

Events eventsOf(OscBundle const& bundle)
{
    Events events;
    describe(bundle, events);
    return events;
}

// Copies the bytes out with memcpy instead of dereferencing a cast pointer, which would need the
// type's alignment.
template <typename T>
T valueAt(char const* bytes)
{
    T value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

// A time tag is seconds in the high 32 bits and fraction in the low 32 bits. For example, sec 1
// and frac 2 give 4294967296 + 2 = 4294967298.
uint64_t timeTagOf(lo_timetag t)
{
    return (static_cast<uint64_t>(t.sec) << 32) | t.frac;
}

// The inverse of timeTagOf: 0x0000000100000002 becomes sec 1 and frac 2.
lo_timetag loTimeTag(uint64_t t)
{
    return lo_timetag{static_cast<uint32_t>(t >> 32), static_cast<uint32_t>(t)};
}

// Reads packets in liblo. The server listens on a local socket in a temporary
// folder but never receives: packets are handed to its dispatcher directly.
class LibloReader {
public:
    // The socket path lies inside the member folder, which is constructed before this body runs
    // because it is declared first.
    LibloReader()
    {
        std::string const path = (folder / "osc.socket").string();
        server = lo_server_new_with_proto(path.c_str(), LO_UNIX, nullptr);
        // If liblo cannot create the server, it stays null and ready() reports the failure, so the
        // test stops instead of dispatching to nothing.
        if (server == nullptr)
            return;
        // A null path and null type spec register one handler for every message, whatever its
        // address or arguments.
        lo_server_add_method(server, nullptr, nullptr, &LibloReader::onMessage, this);
        lo_server_add_bundle_handlers(server, &LibloReader::onBundleStart, &LibloReader::onBundleEnd, this);
    }
    ~LibloReader()
    {
        if (server != nullptr)
            lo_server_free(server);
    }

    bool ready() const { return server != nullptr; }

    // The events of one packet, or nothing when liblo refuses it.
    Events read(std::string bytes)
    {
        events.clear();
        // lo_server_dispatch_data returns the bytes it consumed. Anything other than the whole
        // packet counts as refusal, and it comes back as one event line that names the count, so
        // the failed comparison shows why.
        int const used = lo_server_dispatch_data(server, bytes.data(), bytes.size());
        if (used != static_cast<int>(bytes.size()))
            return {"liblo refused the packet (" + std::to_string(used) + ")"};
        return events;
    }

private:
    // Builds one line per message in the same words that describe() uses, so the two libraries'
    // readings compare as plain strings.
    static int onMessage(char const* path, char const* types, lo_arg** argv, int argc, lo_message, void* self)
    {
        std::string line = path;
        for (int i = 0; i < argc; ++i) {
            // liblo's argument pointers are only 4-byte aligned: copy the values out.
            auto const* a = reinterpret_cast<char const*>(argv[i]);
            switch (types[i]) {
            case 'i':
                line += " i" + std::to_string(valueAt<int32_t>(a));
                break;
            case 'h':
                line += " h" + std::to_string(valueAt<int64_t>(a));
                break;
            case 'f':
                line += " " + floatText(valueAt<float>(a));
                break;
            case 'd':
                line += " " + doubleText(valueAt<double>(a));
                break;
            case 's':
                // The argument points to the null-terminated string inside the packet.
                line += " s'" + std::string(a) + "'";
                break;
            case 'b': {
                // A blob argument is passed as liblo's blob, and its size and data are read
                // through liblo's own accessors.
                auto blob = reinterpret_cast<lo_blob>(argv[i]);
                line += " b" + hexOf(lo_blob_dataptr(blob), lo_blob_datasize(blob));
                break;
            }
            default:
                line += " " + std::string(1, types[i]);
            }
        }
        static_cast<LibloReader*>(self)->events.push_back(line);
        // Returning 0 tells liblo that the message was handled.
        return 0;
    }
    static int onBundleStart(lo_timetag time, void* self)
    {
        static_cast<LibloReader*>(self)->events.push_back("[ " + std::to_string(timeTagOf(time)));
        return 0;
    }
    static int onBundleEnd(void* self)
    {
        static_cast<LibloReader*>(self)->events.push_back("]");
        return 0;
    }

    // Declared before server so that it exists while the constructor builds the socket path. The
    // destructor frees the server before the folder itself is destroyed.
    testing_support::TempDir folder;
    lo_server server = nullptr;
    Events events;
};

std::string serialise(lo_bundle bundle)
{
    size_t size = 0;
    // Given a null buffer, liblo allocates the serialised bytes itself. They are copied into a
    // string and then released with free.
    void* data = lo_bundle_serialise(bundle, nullptr, &size);
    std::string bytes(static_cast<char*>(data), size);
    std::free(data);
    return bytes;
}

std::string serialise(lo_message message, char const* path)
{
    size_t size = 0;
    void* data = lo_message_serialise(message, path, nullptr, &size);
    std::string bytes(static_cast<char*>(data), size);
    std::free(data);
    return bytes;
}

OscBundle decode(std::string const& bytes)
{
    // Decoding yields a bundle even for a lone message, which is why the tests see one element and
    // a time tag of 1.
    return kvx::OscHelper::CreateFromData(bytes.data(), bytes.size());
}

// Strings and blobs of every length modulo 4, with all the scalar types.
lo_message libloMessageOfEveryType()
{
    lo_message m = lo_message_new();
    lo_message_add_int32(m, -123456);
    lo_message_add_int64(m, std::numeric_limits<int64_t>::min());
    lo_message_add_int64(m, 0x123456789abcLL);
    lo_message_add_float(m, 0.1f);
    lo_message_add_double(m, 1.0 / 3.0);
    lo_message_add_true(m);
    lo_message_add_false(m);
    // Lengths 0 to 7 give every remainder of the string length modulo 4, so every amount of null
    // padding is exercised.
    for (size_t length = 0; length < 8; ++length)
        lo_message_add_string(m, std::string("abcdefg", length).c_str());
    // liblo makes no empty blob: lengths 1 to 4 cover every remainder.
    for (size_t length = 1; length < 6; ++length) {
        lo_blob blob = lo_blob_new(static_cast<int32_t>(length), "\xf0\xf1\xf2\xf3\xf4");
        lo_message_add_blob(m, blob);
        lo_blob_free(blob);
    }
    return m;
}

} // namespace

TEST(OscLibloPeer, MessagesWrittenByLibloDecode)
{
    // Addresses of length 2 to 5 and one longer one cover every padding length of the address
    // string.
    std::string const addresses[] = {"/a", "/ab", "/abc", "/abcd", "/a/bcdefg"};
    for (std::string const& address : addresses) {
        lo_message m = libloMessageOfEveryType();
        OscBundle const bundle = decode(serialise(m, address.c_str()));
        lo_message_free(m);
        // A lone message decodes as a one-element bundle.
        ASSERT_EQ(bundle.GetNumElements(), 1u);
        OscMessage const& message = *bundle[0].GetMessage();
        EXPECT_EQ(message.GetAddressPattern().GetText().ToStdString(), address);

        Events const events = eventsOf(bundle);
        // liblo's double arrives as the nearest 32-bit float.
        std::string const expected = address + " i-123456 h" + std::to_string(std::numeric_limits<int64_t>::min())
                                   + " h" + std::to_string(0x123456789abcLL) + " " + floatText(0.1f) + " "
                                   + floatText(static_cast<float>(1.0 / 3.0)) + " T F s'' s'a' s'ab' s'abc' s'abcd'"
                                   + " s'abcde' s'abcdef' s'abcdefg' bf0 bf0f1 bf0f1f2 bf0f1f2f3 bf0f1f2f3f4";
        EXPECT_EQ(events, (Events{"[ 1", expected, "]"}));
    }
}

TEST(OscLibloPeer, NilFromLibloIsRefusedWithTheArgumentError)
{
    lo_message m = lo_message_new();
    lo_message_add_nil(m);
    std::string const bytes = serialise(m, "/nil");
    lo_message_free(m);
    EXPECT_EQ(osc_test::errorOf([&] { decode(bytes); }),
              "OSC input stream: internal error while reading message argument");
}

TEST(OscLibloPeer, NestedBundlesWrittenByLibloDecode)
{
    // As traced through timeTagOf, sec 1 with frac 2 reads back as 4294967298, and sec 3 with frac
    // 4 as 12884901892.
    lo_bundle outer = lo_bundle_new(loTimeTag(0x0000000100000002ull));
    lo_bundle middle = lo_bundle_new(loTimeTag(0x0000000300000004ull));
    lo_bundle inner = lo_bundle_new(loTimeTag(5));
    auto message = [](int value, char const* text) {
        lo_message m = lo_message_new();
        lo_message_add_int32(m, value);
        lo_message_add_string(m, text);
        return m;
    };
    // Each bundle gets its message first and then the nested bundle, so the decoded events must
    // keep that order at every depth.
    lo_bundle_add_message(inner, "/inner", message(3, "xyz"));
    lo_bundle_add_message(middle, "/middle", message(2, "wxyz"));
    lo_bundle_add_bundle(middle, inner);
    lo_bundle_add_message(outer, "/outer", message(1, ""));
    lo_bundle_add_bundle(outer, middle);
    // A message without arguments checks the end of the packet.
    lo_bundle_add_message(outer, "/last", lo_message_new());
    std::string const bytes = serialise(outer);
    // Frees the nested bundles and their messages along with the outer bundle.
    lo_bundle_free_recursive(outer);

    EXPECT_EQ(eventsOf(decode(bytes)), (Events{"[ 4294967298", "/outer i1 s''", "[ 12884901892", "/middle i2 s'wxyz'",
                                               "[ 5", "/inner i3 s'xyz'", "]", "]", "/last", "]"}));
}

TEST(OscLibloPeer, PacketsWeWriteReadTheSameInLiblo)
{
    LibloReader liblo;
    // Without a server there is nothing to read with, so the test stops here.
    ASSERT_TRUE(liblo.ready());

    OscMessage all("/all");
    all.Add(-7);
    all.Add(std::numeric_limits<long long>::max());
    all.Add(-0x123456789LL);
    all.Add(2.5f);
    all.Add(OscArgument(0.1));
    all.Add(true);
    all.Add(false);
    for (std::string text; text.size() < 8; text += "q")
        all.Add(String(text));
    // Blobs of length 0 to 5 with the bytes 0x10, 0x11 and so on, which includes the empty blob
    // that liblo itself cannot make.
    for (std::string bytes; bytes.size() < 6; bytes += char(0x10 + bytes.size())) {
        MemoryBlock blob;
        blob.SetSize(bytes.size(), false);
        std::copy(bytes.begin(), bytes.end(), blob.GetData());
        all.Add(OscArgument(blob));
    }

    // Time tags in the past, so that liblo dispatches at once instead of scheduling.
    OscBundle inner(OscMessage("/inner"));
    inner.SetTimeTag(0x0000000200000001ull);
    OscBundle middle(all);
    middle.Add(inner);
    middle.SetTimeTag(7);
    OscBundle outer;
    outer.Add(OscMessage("/abcd"));
    outer.Add(middle);
    outer.Add(OscMessage("/abc"));
    outer.SetTimeTag(3);

    kvx::OscOutputStream stream;
    ASSERT_TRUE(stream.WriteBundle(outer));
    // Both readings go through the same event words, so any difference in a value, in nesting or
    // in order fails the comparison.
    EXPECT_EQ(liblo.read(std::string(stream.GetData(), stream.GetDataSize())), eventsOf(outer));

    // A lone message.
    kvx::OscOutputStream single;
    ASSERT_TRUE(single.WriteMessage(all));
    Events const lone = liblo.read(std::string(single.GetData(), single.GetDataSize()));
    Events const described = eventsOf(OscBundle(all));
    // liblo reports a lone message without bundle events, so our description drops its opening and
    // closing bracket lines before the comparison.
    EXPECT_EQ(lone, Events(described.begin() + 1, described.end() - 1));
}
