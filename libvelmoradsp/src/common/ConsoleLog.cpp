/*
 * Sends log lines to a stdio stream under one mutex, first giving exception lines a red heading.
 */
#include "common/ConsoleLog.h"

#include "common/AnsiCode.h"

#include <mutex>

namespace kvx {

std::atomic<uint32_t> ConsoleLog::type{0};

namespace {

// A function-local mutex is built on first use, so logging during static start-up finds it ready.
std::mutex& consoleMutex()
{
    static std::mutex mutex;
    return mutex;
}

} // namespace

String ConsoleLog::reformatIfException(String const& line) noexcept
{
    static String const start("Exception occurred in [");
    static String const headingEnd("] :");
    // Only lines opening with the heading change: "Exception occurred in [A.cpp:3] : bad" becomes
    // the red heading up to and including "] :", a line break, then "bad".
    if (line.IndexOfFirstOccurence(start, Case::sensitive) != 0)
        return line;
    String const heading = line.UpToFirstOccurrenceOf(headingEnd, true, Case::sensitive);
    if (heading.IsEmpty())
        return line;
    String rest = line.FromFirstOccurrenceOf(headingEnd, false, Case::sensitive);
    while (rest.IsNotEmpty() && rest[0] == ' ')
        rest.RemoveFirstCharacters(1);
    return AnsiCode::InRed(heading, false) + "\n" + rest;
}

void ConsoleLog::writeToStream(std::FILE* stream, String const& line, bool reformat) noexcept
{
    String const text = reformat ? reformatIfException(line) : line;
    std::lock_guard<std::mutex> lock(consoleMutex());
    std::fwrite(text.GetCString(), 1, text.Length(), stream);
    if (!line.EndsWith('\n'))
        std::fputc('\n', stream);
    std::fflush(stream);
}

} // namespace kvx
