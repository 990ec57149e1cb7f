/*
 * Records and prints a source location. The constructor strips folders from the file path and
 * turns null pointers into empty text. ToString picks a bracketed or a quoted form according to
 * whether the line and the function are known.
 */
#include "common/SourceLineInfo.h"

#include <cstring>

namespace kvx {

namespace {

char const* lastPathComponent(char const* path)
{
    // Both separators count, so src\a/b.cpp gives b.cpp. A path ending in a separator gives an
    // empty name.
    char const* name = path;
    for (char const* p = path; *p != 0; ++p)
        if (*p == '/' || *p == '\\')
            name = p + 1;
    return name;
}

} // namespace

SourceLineInfo::SourceLineInfo(char const* file, unsigned long lineNumber, char const* functionName) noexcept
    : fileName(lastPathComponent(file != nullptr ? file : "")),
      line(lineNumber),
      function(functionName != nullptr ? functionName : "")
{
}

String SourceLineInfo::ToString(bool withFunction) const noexcept
{
    bool const showFunction = withFunction && function.IsNotEmpty();
    String const place = line != 0 ? fileName + ":" + String(line) : fileName.Quoted('"');
    if (!showFunction)
        return line != 0 ? "[" + place + "]" : place;
    return "[" + place + "  '" + function + "']";
}

} // namespace kvx
