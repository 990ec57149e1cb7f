/*
 * Copies a description into the host's assist buffer, taking at most assistTextSize - 1 bytes and
 * moving back past UTF-8 continuation bytes so that no character is split.
 */
#include "maxmsp/MaxWrapperHandlers.h"

namespace maxmsp::details {

void CopyAssistText(kvx::String const& description, char* text)
{
    unsigned long length = std::min(description.Length(), assistTextSize - 1);
    if (length < description.Length())
        while (length > 0 && (static_cast<unsigned char>(description[length]) & 0xC0) == 0x80)
            --length;
    std::memcpy(text, description.GetCString(), length);
    text[length] = '\0';
}

} // namespace maxmsp::details
