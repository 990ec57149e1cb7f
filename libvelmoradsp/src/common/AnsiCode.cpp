/*
 * Builds red console text: bold adds a second code, and a reset code ends the text.
 */
#include "common/AnsiCode.h"

namespace kvx {

String AnsiCode::InRed(String const& text, bool bold)
{
    String result("\x1b[31m");
    if (bold)
        result << "\x1b[1m";
    result << text << "\x1b[0m";
    return result;
}

} // namespace kvx
