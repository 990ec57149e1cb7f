#pragma once

#include <string>
#include <vector>

namespace maxhost {

// Reads an OSC 1.0 packet well enough to print it: a message as its address
// and arguments, a bundle as its messages joined by "; ". Bytes that do not
// decode are shown as hexadecimal.
class OscPacketText {
public:
    static std::string describe(const std::vector<unsigned char>& packet);
};

} // namespace maxhost
