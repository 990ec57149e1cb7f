/*
 * Gives the tests an independent OSC peer built on liblo. serialise turns a liblo message or
 * bundle into bytes, and readWithLiblo feeds bytes to a liblo server's dispatcher and returns what
 * its handlers saw as text lines. Reader collects one line per message, with each argument tagged
 * by its type letter, and adds "[" and "]" around each bundle, so the order of the lines shows the
 * nesting.
 */
#include "LibloPeer.h"

#include "TestEnvironment.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>

namespace maxmsptest {

namespace {

template <typename T>
T valueAt(void const* bytes)
{
    T value;
    // memcpy reads the value without assuming that the argument bytes are aligned for T.
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

struct Reader {
    std::vector<std::string> events;

    static int onMessage(char const* path, char const* types, lo_arg** argv, int argc, lo_message, void* self)
    {
        std::ostringstream line;
        line << path;
        for (int i = 0; i < argc; ++i) {
            void const* a = argv[i];
            switch (types[i]) {
            case 'i':
                line << " i" << valueAt<int32_t>(a);
                break;
            case 'h':
                line << " h" << valueAt<int64_t>(a);
                break;
            case 'f':
                line << " f" << valueAt<float>(a);
                break;
            case 'd':
                line << " d" << valueAt<double>(a);
                break;
            case 's':
                line << " s'" << static_cast<char const*>(a) << "'";
                break;
            default:
                // Other types show only their type letter.
                line << " " << types[i];
            }
        }
        static_cast<Reader*>(self)->events.push_back(line.str());
        return 0;
    }
    static int onBundleStart(lo_timetag, void* self)
    {
        static_cast<Reader*>(self)->events.push_back("[");
        return 0;
    }
    static int onBundleEnd(void* self)
    {
        static_cast<Reader*>(self)->events.push_back("]");
        return 0;
    }
};

} // namespace

std::vector<unsigned char> serialise(lo_message message, char const* address)
{
    size_t size = 0;
    void* data = lo_message_serialise(message, address, nullptr, &size);
    // The bytes are copied out and liblo's buffer is released with free, so the caller owns only
    // the vector.
    std::vector<unsigned char> bytes(static_cast<unsigned char*>(data), static_cast<unsigned char*>(data) + size);
    std::free(data);
    return bytes;
}

std::vector<unsigned char> serialise(lo_bundle bundle)
{
    size_t size = 0;
    void* data = lo_bundle_serialise(bundle, nullptr, &size);
    std::vector<unsigned char> bytes(static_cast<unsigned char*>(data), static_cast<unsigned char*>(data) + size);
    std::free(data);
    return bytes;
}

std::vector<std::string> readWithLiblo(std::vector<unsigned char> const& packet)
{
    // The server listens on a socket in a fresh folder but never receives:
    // packets go to its dispatcher directly.
    testing_support::TempDir folder;
    std::string const path = (folder.path() / "osc.socket").string();
    // The custom deleter frees the server on every return path.
    std::unique_ptr<std::remove_pointer_t<lo_server>, void (*)(lo_server)> server(
        lo_server_new_with_proto(path.c_str(), LO_UNIX, nullptr), &lo_server_free);
    if (!server)
        return {"liblo could not make its reader"};
    Reader reader;
    lo_server_add_method(server.get(), nullptr, nullptr, &Reader::onMessage, &reader);
    lo_server_add_bundle_handlers(server.get(), &Reader::onBundleStart, &Reader::onBundleEnd, &reader);
    // A copy, because the dispatcher takes a non-const pointer.
    std::vector<unsigned char> bytes = packet;
    int const used = lo_server_dispatch_data(server.get(), bytes.data(), bytes.size());
    // The packet counts as read only if liblo consumed every byte.
    if (used != static_cast<int>(bytes.size()))
        return {"liblo refused the packet"};
    return reader.events;
}

} // namespace maxmsptest
