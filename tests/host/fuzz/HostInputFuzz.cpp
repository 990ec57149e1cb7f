// What the host reads from outside: box and message texts, scripts, OSC
// packets it prints, and AIFF headers. The first byte picks the reader.

#include "AiffHeader.h"
#include "AtomText.h"
#include "OscPacketText.h"

#include "maxhost/HostError.h"
#include "maxhost/Script.h"

#include "ext_sysmem.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// The AIFF reader takes a path, so the bytes are put in an anonymous in-memory file and read back
// through its /proc descriptor.
void readAiff(const uint8_t* data, size_t size)
{
    int fd = memfd_create("aiff", 0);
    if (fd < 0)
        return;
    // A short write skips the read, so the reader only sees the whole input.
    if (write(fd, data, size) == static_cast<ssize_t>(size)) {
        t_sndfileinfo info {};
        if (maxhost::AiffHeader::read("/proc/self/fd/" + std::to_string(fd), info))
            sysmem_freeptr(info.markers);
    }
    close(fd);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Empty input has no selector byte.
    if (size == 0)
        return 0;
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    // The first byte's remainder by four picks the reader, so every byte value maps to one of the
    // four cases.
    switch (data[0] % 4) {
    case 0:
        // Only the readers' own rejection errors are caught, so any other exception still reaches
        // the fuzzer.
        try {
            maxhost::AtomText::format(maxhost::AtomText::parse(text));
        } catch (const maxhost::AtomText::ParseError&) {
        }
        break;
    case 1:
        try {
            maxhost::Script::parse(text, "fuzz");
        } catch (const maxhost::HostError&) {
        }
        break;
    case 2:
        maxhost::OscPacketText::describe(std::vector<unsigned char>(data + 1, data + size));
        break;
    default:
        readAiff(data + 1, size - 1);
        break;
    }
    return 0;
}
