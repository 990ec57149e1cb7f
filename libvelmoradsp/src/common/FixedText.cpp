/*
 * Appends text into the fixed buffer, ends an overflowing text with an ellipsis and ignores every
 * piece after that.
 */
#include "common/FixedText.h"

#include <cstring>

namespace kvx {

namespace {

constexpr std::string_view ellipsis = "...";

bool continuesACharacter(char byte) noexcept
{
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

} // namespace

void FixedText::Append(std::string_view piece) noexcept
{
    if (cut)
        return;
    if (piece.size() <= capacity - length) {
        std::memcpy(bytes + length, piece.data(), piece.size());
        length += piece.size();
        return;
    }
    std::size_t const room = capacity - length;
    std::memcpy(bytes + length, piece.data(), room);
    // With capacity 512 the ellipsis would start at 509; a continuation byte there moves it back
    // to that character's lead byte.
    std::size_t end = capacity - ellipsis.size();
    while (end > 0 && continuesACharacter(bytes[end]))
        --end;
    std::memcpy(bytes + end, ellipsis.data(), ellipsis.size());
    length = end + ellipsis.size();
    cut = true;
}

} // namespace kvx
