/*
 * Builds bundles either from one binary packet, through OscInputStream, or from lines of message
 * text.
 */
#include "osc/OscHelper.h"

#include "osc/OscInputStream.h"

namespace kvx {

OscBundle OscHelper::CreateFromData(char const* data, unsigned long size)
{
    OscBundle bundle;
    OscInputStream(data, size).ReadPacketInto(bundle);
    return bundle;
}

OscBundle OscHelper::CreateFromText(StringArray const& lines)
{
    OscBundle bundle;
    // Each line is taken by value, so trimming it leaves the caller's array untouched; only one of
    // ',' or ';' is removed, so "x;," keeps its ';'.
    for (String line : lines) {
        if (line.EndsWith(','))
            line.RemoveLastCharacter();
        else if (line.EndsWith(';'))
            line.RemoveLastCharacter();
        if (line.ContainsNonWhitespaceCharacters())
            bundle.Add(OscMessage::CreateFromText(line));
    }
    return bundle;
}

} // namespace kvx
