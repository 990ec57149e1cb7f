/*
 * Parses an AIFF or AIFC file's chunks into a t_sndfileinfo, reading by offset through
 * RegularFile. read checks the FORM header and then walks the chunks in order. COMM gives the
 * channels, frames, sample size and the 80-bit rate, which extendedToDouble decodes. SSND gives
 * the data offset. The first MARK chunk is copied into sysmem memory with its numbers turned to
 * machine order. The caller's record is replaced only when a COMM chunk was found.
 */
#include "AiffHeader.h"

#include "RegularFile.h"

#include "ext_sysmem.h"

#include <fcntl.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace maxhost {

namespace {

constexpr t_fourcc code(const char (&s)[5])
{
    // Packs four characters big-endian, so code("FORM") equals be32 of those four bytes as they
    // lie in the file.
    return (t_fourcc(t_uint8(s[0])) << 24) | (t_fourcc(t_uint8(s[1])) << 16) | (t_fourcc(t_uint8(s[2])) << 8) | t_uint8(s[3]);
}

t_uint32 be32(const unsigned char* p)
{
    return (t_uint32(p[0]) << 24) | (t_uint32(p[1]) << 16) | (t_uint32(p[2]) << 8) | p[3];
}

t_uint16 be16(const unsigned char* p)
{
    return static_cast<t_uint16>((p[0] << 8) | p[1]);
}

template <typename T>
void storeNative(unsigned char* p, T value)
{
    std::memcpy(p, &value, sizeof value);
}

// Rewrites the numbers of a copied marker chunk in machine order, as far as
// the markers lie wholly inside the copy.
void markersToNative(unsigned char* block, size_t size)
{
    if (size < 8)
        return;
    // The first 8 bytes are the copied chunk's id and size.
    storeNative(block, be32(block));
    storeNative(block + 4, be32(block + 4));
    if (size < 10)
        return;
    // The count is read before being overwritten, since the loop below needs it.
    t_uint16 count = be16(block + 8);
    storeNative(block + 8, count);
    size_t pos = 10;
    for (t_uint16 i = 0; i < count; ++i) {
        // Each marker is a 16-bit id, a 32-bit position and a length-prefixed name; a marker cut
        // off by the end of the copy is left unconverted.
        if (pos + 7 > size)
            return;
        storeNative(block + pos, be16(block + pos));
        storeNative(block + pos + 2, be32(block + pos + 2));
        size_t length = block[pos + 6];
        // The length byte plus name is padded to an even size: a 5-character name advances pos by
        // 7 + 5 = 12, and a 4-character one by 7 + 4 + 1 = 12.
        pos += 7 + length + (length % 2 == 0 ? 1 : 0);
    }
}

} // namespace

double AiffHeader::extendedToDouble(const unsigned char* b)
{
    // Bit 7 of byte 0 is the sign, the exponent is biased by 16383, and the mantissa's integer bit
    // is explicit at bit 63, hence the extra 63: 44100 Hz is exponent 16398 with mantissa 0xAC44
    // shifted left by 48.
    int exponent = ((b[0] & 0x7f) << 8) | b[1];
    std::uint64_t mantissa = 0;
    for (int i = 2; i < 10; ++i)
        mantissa = (mantissa << 8) | b[i];
    if (exponent == 0 && mantissa == 0)
        return 0.0;
    // An all-ones exponent marks infinity or NaN; both come back as NaN.
    if (exponent == 0x7fff)
        return std::nan("");
    double value = std::ldexp(static_cast<double>(mantissa), exponent - 16383 - 63);
    return (b[0] & 0x80) ? -value : value;
}

bool AiffHeader::read(const std::filesystem::path& file, t_sndfileinfo& info)
{
    RegularFile in(file, O_RDONLY, "sndfile_info");
    if (!in.isOpen())
        return false;
    const std::uint64_t fileSize = in.size();

    unsigned char head[12];
    if (in.readAt(0, head, 12) != 12 || be32(head) != code("FORM"))
        return false;
    t_fourcc form = be32(head + 8);
    if (form != code("AIFF") && form != code("AIFC"))
        return false;

    t_sndfileinfo found {};
    found.format = form;
    found.comptype = code("NONE");
    bool haveCommon = false;
    std::uint64_t pos = 12;
    while (pos + 8 <= fileSize) {
        unsigned char chunk[8];
        if (in.readAt(pos, chunk, 8) != 8)
            break;
        t_fourcc id = be32(chunk);
        std::uint64_t size = be32(chunk + 4);
        std::uint64_t body = pos + 8;
        // A size claiming more than the file holds is clipped to what is present, so a truncated
        // file still yields its header.
        std::uint64_t present = std::min(size, fileSize - body);
        if (id == code("COMM") && present >= 18) {
            unsigned char comm[22] = {};
            in.readAt(body, comm, static_cast<size_t>(std::min<std::uint64_t>(present, 22)));
            found.nchans = static_cast<t_int16>(be16(comm));
            found.frames = static_cast<t_int32>(std::min<t_uint32>(be32(comm + 2), INT32_MAX));
            found.sampsize = static_cast<t_int16>(be16(comm + 6));
            found.srate = extendedToDouble(comm + 8);
            if (form == code("AIFC") && present >= 22)
                found.comptype = be32(comm + 18);
            double rounded = std::round(found.srate);
            // A NaN rate, or one rounding below 1 or beyond INT32_MAX, gives an integer rate of 0.
            found.sr = (rounded >= 1 && rounded <= INT32_MAX) ? static_cast<t_int32>(rounded) : 0;
            haveCommon = true;
        } else if (id == code("SSND") && present >= 8) {
            unsigned char ssnd[8];
            in.readAt(body, ssnd, 8);
            // The data starts past the SSND chunk's 8 bytes of fields and the offset held in its
            // first four.
            found.dataoffset = static_cast<t_ptr_size>(body + 8 + be32(ssnd));
        } else if (id == code("MARK") && found.markers == nullptr) {
            // The copy keeps the 8-byte chunk header in front of the body.
            size_t copied = static_cast<size_t>(8 + present);
            auto* block = reinterpret_cast<unsigned char*>(sysmem_newptr(static_cast<long>(copied)));
            if (block != nullptr) {
                std::memcpy(block, chunk, 8);
                in.readAt(body, block + 8, static_cast<size_t>(present));
                markersToNative(block, copied);
                found.markers = reinterpret_cast<char*>(block);
            }
        }
        // Chunks are padded to even length, so an odd size skips one byte more.
        pos = body + size + (size & 1);
    }
    if (!haveCommon) {
        // Without a common chunk the file is refused, and the marker copy that would have gone to
        // info is released.
        sysmem_freeptr(found.markers);
        return false;
    }
    info = found;
    return true;
}

} // namespace maxhost
