#pragma once

#include <cstddef>
#include <string_view>

namespace kvx {

// A text in a room of fixed size, for a report made where nothing may be
// allocated (the audio thread). A text that does not fit is cut after its
// last whole character that leaves room for "...", which then ends it.
class FixedText {
public:
    static constexpr std::size_t capacity = 512;

    void Append(std::string_view piece) noexcept;
    // Appends what the message or argument writes (their WriteText).
    template <typename Writer>
    void AppendWritten(Writer const& writer) noexcept
    {
        writer.WriteText([this](std::string_view piece) { Append(piece); });
    }

    std::string_view View() const noexcept { return {bytes, length}; }
    std::size_t Length() const noexcept { return length; }
    bool IsCut() const noexcept { return cut; }

private:
    char bytes[capacity];
    std::size_t length = 0;
    bool cut = false;
};

} // namespace kvx
