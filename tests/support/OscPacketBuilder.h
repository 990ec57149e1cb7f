#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

namespace osc_test {

// Hand-built OSC packets, byte by byte, for the malformed cases no OSC library writes.
class Packet {
public:
    Packet& bytes(std::initializer_list<int> values)
    {
        for (int const v : values)
            data.push_back(static_cast<char>(v));
        return *this;
    }
    Packet& raw(std::string const& text)
    {
        data += text;
        return *this;
    }
    // The text, its NUL and zeros to a multiple of 4.
    Packet& str(std::string const& text)
    {
        data += text;
        data.push_back(0);
        while (data.size() % 4 != 0)
            data.push_back(0);
        return *this;
    }
    Packet& i32(uint32_t v) { return bigEndian(v, 4); }
    Packet& i64(uint64_t v) { return bigEndian(v, 8); }
    // A bundle element: its size, then the packet.
    Packet& element(Packet const& content)
    {
        i32(static_cast<uint32_t>(content.data.size()));
        data += content.data;
        return *this;
    }

    std::string const& get() const { return data; }
    char const* ptr() const { return data.data(); }
    unsigned long size() const { return data.size(); }

private:
    Packet& bigEndian(uint64_t v, int count)
    {
        for (int i = count - 1; i >= 0; --i)
            data.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
        return *this;
    }

    std::string data;
};

inline Packet bundleHeader(uint64_t timeTag = 1)
{
    return Packet().str("#bundle").i64(timeTag);
}

} // namespace osc_test
