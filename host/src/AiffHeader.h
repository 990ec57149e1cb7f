#pragma once

#include "ext_sndfile.h"

#include <filesystem>

namespace maxhost {

// Reads the header of an AIFF or AIFC file into a sound-file information
// record: the common chunk (with its 80-bit sample rate), where the sound data
// starts, and a copy of the marker chunk with its numbers in machine order.
class AiffHeader {
public:
    // False when the file is not an AIFF or AIFC file with a common chunk.
    static bool read(const std::filesystem::path& file, t_sndfileinfo& info);

    // The 80-bit IEEE 754 extended value at bytes[0..9], big-endian.
    static double extendedToDouble(const unsigned char* bytes);
};

} // namespace maxhost
