/*
 * Implements the shared reading helpers on top of InputStream's Read and its count of remaining
 * bytes.
 */
#include "audiofiles/ByteReading.h"

#include "memory/InputStream.h"

#include <algorithm>

namespace kvx::byteReading {

int64_t readFully(InputStream& stream, void* destination, int64_t count)
{
    auto* bytes = static_cast<char*>(destination);
    int64_t done = 0;
    while (done < count) {
        int64_t const got = stream.Read(bytes + done, count - done);
        // A zero or negative result ends the loop, so a stream that stops delivering cannot keep
        // it spinning.
        if (got <= 0)
            break;
        done += got;
    }
    return done;
}

int64_t boundedByStream(InputStream const& stream, int64_t size)
{
    // For example, size 1000 with 600 bytes left gives 600, and a negative size gives 0.
    return std::clamp<int64_t>(size, 0, std::max<int64_t>(0, stream.GetNumBytesRemaining()));
}

String textUpToFirstZero(char const* bytes, size_t width)
{
    auto const* end = static_cast<char const*>(std::memchr(bytes, 0, width));
    return String::FromUTF8(bytes, static_cast<unsigned long>(end != nullptr ? end - bytes : width));
}

} // namespace kvx::byteReading
