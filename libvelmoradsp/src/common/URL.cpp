/*
 * Classifies text as a web address by a leading scheme, or else by the last label of the part
 * before the first slash.
 */
#include "common/URL.h"

namespace kvx {

bool URL::IsProbablyAWebsiteURL(String const& text)
{
    for (char const* scheme : {"http:", "ftp:", "https:"})
        if (text.IndexOfFirstOccurence(String(scheme), Case::insensitive) == 0)
            return true;
    if (text.Contains('@') || text.Contains(' '))
        return false;
    int64_t const slash = text.IndexOfFirstOccurence('/', Case::sensitive);
    // With no slash the host is empty and the result is false, so "example.com" alone is rejected.
    String const host = slash < 0 ? String() : text.SubString(0, static_cast<unsigned long>(slash));
    int64_t const point = host.IndexOfLastOccurence('.', Case::sensitive);
    unsigned long const labelLength = point < 0 ? 0 : host.Length() - static_cast<unsigned long>(point) - 1;
    return labelLength >= 1 && labelLength <= 3;
}

} // namespace kvx
