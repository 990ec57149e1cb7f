#pragma once

#include "common/String.h"

namespace kvx {

// Terminal escape sequences for the console log.
class AnsiCode {
public:
    static String InRed(String const& text, bool bold);
};

} // namespace kvx
