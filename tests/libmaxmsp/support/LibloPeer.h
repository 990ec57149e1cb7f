#pragma once

// liblo, an OSC library written apart from ours, on the other end of a
// "FullPacket": it writes the packets the objects receive and reads the ones
// they send.

#include <lo/lo.h>

#include <string>
#include <vector>

namespace maxmsptest {

// A packet of liblo's own writing.
std::vector<unsigned char> serialise(lo_message message, char const* address);
std::vector<unsigned char> serialise(lo_bundle bundle);

// One line per event of a packet as liblo reads it: "[" and "]" around a
// bundle's contents, one line per message ("/a i1 h5 f0.5 s'x'"); a single
// line saying so when liblo refuses the packet.
std::vector<std::string> readWithLiblo(std::vector<unsigned char> const& packet);

} // namespace maxmsptest
