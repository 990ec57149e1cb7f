#pragma once

#include "common/String.h"
#include "common/StringHelper.h"
#include "memory/MemoryBlock.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kvx {

// One typed value of an OSC message, tagged with its OSC 1.0 type letter:
// 'i' int32, 'h' int64, 'f' float32, 'd' float64, 's' string, 'b' blob,
// 'T' true, 'F' false. Copying copies everything, blob bytes included.
class OscArgument {
public:
    explicit OscArgument(int value) noexcept;
    explicit OscArgument(long long value) noexcept;
    explicit OscArgument(float value) noexcept;
    explicit OscArgument(double value) noexcept;
    explicit OscArgument(bool value) noexcept;
    explicit OscArgument(String const& value) noexcept;
    explicit OscArgument(MemoryBlock const& blob) noexcept;
    explicit OscArgument(MemoryBlock&& blob) noexcept;

    // In place, for a decoder that reuses its arguments: the kind and value
    // change, and a text keeps its storage for the next text.
    void SetInt32(int32_t v) noexcept;
    void SetInt64(int64_t v) noexcept;
    void SetFloat32(float v) noexcept;
    void SetBool(bool v) noexcept;
    void SetText(std::string_view v) noexcept;

    char GetType() const noexcept { return type; }
    int32_t GetInt32() const noexcept { return value.int32; }
    int64_t GetInt64() const noexcept { return value.int64; }
    float GetFloat32() const noexcept { return value.float32; }
    double GetFloat64() const noexcept { return value.float64; }
    bool GetBool() const noexcept { return value.boolean; }
    String const& GetString() const noexcept { return text; }
    MemoryBlock const& GetBlob() const noexcept { return blob; }

    // A number of any width ('i', 'h', 'f', 'd') as a double; 0 for other kinds.
    double GetAsNumber() const noexcept;
    // What a boolean or a number stands for as a switch: integers when not 0,
    // floating values from 1 on (compared as 32-bit floats); false for other kinds.
    bool GetAsTruthValue() const noexcept;

    // The text form of one argument: numbers as they read, strings in double
    // quotes (their own double quotes as spaces, line ends as "\n").
    String ToString() const noexcept;
    // The same text, piece by piece, to `write` (a callable that takes a
    // std::string_view): nothing is allocated on the way.
    template <typename Write>
    void WriteText(Write&& write) const;

    // Same tag and the same value (numbers by value, texts and blobs byte for byte).
    bool operator==(OscArgument const& other) const noexcept;
    bool operator!=(OscArgument const& other) const noexcept { return !(*this == other); }

private:
    void becomeEmpty(char newType) noexcept;
    // The text of any kind but a string; empty for a blob.
    StringHelper::NumberText valueText() const noexcept;

    char type;
    // The widest member first, so that value-initialisation clears all 8 bytes.
    union {
        int64_t int64;
        int32_t int32;
        float float32;
        double float64;
        bool boolean;
    } value{};
    String text;
    MemoryBlock blob;
};

template <typename Write>
void OscArgument::WriteText(Write&& write) const
{
    if (type != 's') {
        write(valueText().View());
        return;
    }
    std::string_view const bytes(text.ToStdString());
    write(std::string_view("\""));
    std::size_t start = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '"' && bytes[i] != '\n')
            continue;
        write(bytes.substr(start, i - start));
        write(bytes[i] == '"' ? std::string_view(" ") : std::string_view("\\n"));
        start = i + 1;
    }
    write(bytes.substr(start));
    write(std::string_view("\""));
}

} // namespace kvx
