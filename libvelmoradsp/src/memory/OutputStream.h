#pragma once

#include "common/String.h"

#include <cstdint>

namespace kvx {

// A sink of bytes with typed writers built on one virtual transfer.
class OutputStream {
public:
    virtual ~OutputStream() = default;

    virtual bool SetPosition(int64_t position) = 0;
    virtual int64_t GetPosition() const = 0;
    virtual bool Write(void const* source, uint64_t count) = 0;
    virtual bool WriteRepeatedByte(uint8_t value, uint64_t count) = 0;
    virtual void Flush() = 0;

    bool WriteByte(char c);
    bool WriteIntBigEndian(int32_t value);
    bool WriteInt64BigEndian(int64_t value);
    bool WriteFloatBigEndian(float value);
    // The bytes up to the first NUL, then one NUL.
    bool WriteString(String const& text);
};

// Insertions write the bytes without a terminating NUL and ignore the result.
OutputStream& operator<<(OutputStream& stream, char c);
OutputStream& operator<<(OutputStream& stream, char const* text);
OutputStream& operator<<(OutputStream& stream, String const& text);

} // namespace kvx
