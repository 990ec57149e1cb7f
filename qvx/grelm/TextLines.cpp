/*
 * Reads parameter text one character at a time. A line ends at '\n' or '\r', and lines that are
 * blank or begin with '#' are skipped, so a CR LF pair leaves an empty line that is skipped too.
 * next_number then walks along a line one number at a time, each separated by spaces or tabs.
 */
#include "grelm/TextLines.h"

#include <cstring>

#include "grelm/LangMessages.h"

namespace {

bool isBlankOnly(char const* s, char const* blanks)
{
    return s[std::strspn(s, blanks)] == '\0';
}

} // namespace

char* next_line(std::FILE* stream)
{
    thread_local char buffer[kMaxLineLength + 1];
    for (;;) {
        int len = 0;
        int c;
        // Characters past kMaxLineLength are still read and dropped, so the stream still ends up
        // at the start of the next line.
        while ((c = std::fgetc(stream)) != EOF && c != '\n' && c != '\r')
            if (len < kMaxLineLength)
                buffer[len++] = static_cast<char>(c);
        buffer[len] = '\0';
        if (isBlankOnly(buffer, " \t")) {
            if (c == EOF)
                return nullptr;
            continue;
        }
        // Only a '#' in the very first column marks a comment line.
        if (buffer[0] == '#') {
            if (c == EOF)
                return nullptr;
            continue;
        }
        return buffer;
    }
}

char const* next_line2(std::FILE* stream, std::string& line)
{
    for (;;) {
        line.clear();
        int c;
        while ((c = std::fgetc(stream)) != EOF && c != '\n' && c != '\r')
            line += static_cast<char>(c);
        bool const skip = isBlankOnly(line.c_str(), " \t\n\r") || line[0] == '#';
        if (!skip)
            return line.c_str();
        if (c == EOF)
            return nullptr;
    }
}

int next_number(char const** cursor, void* destination, num_type type, bool required)
{
    if (!cursor || !*cursor) {
        if (required)
            MessageDie(LookupMessage("general:nomatchparams"), "");
        return 0;
    }
    char const* p = *cursor;
    while (*p == ' ' || *p == '\t')
        ++p;
    if (!*p) {
        if (required)
            MessageDie("\n*** ERROR: %s\n", LookupMessage("general:nomoreparams"));
        return 0;
    }
    char const* const format = type == NUM_INT ? "%d" : type == NUM_DOUBLE ? "%lf" : "%f";
    int const converted = std::sscanf(p, format, destination);
    if (converted != 1 && required)
        MessageDie(LookupMessage("general:nomatchparams"), p);
    // The cursor moves to the next space or tab even after a failed read, so a malformed token is
    // skipped; with NUM_INT, "12abc 3" stores 12 and leaves the cursor before " 3".
    p += std::strcspn(p, " \t");
    *cursor = p;
    return converted == 1 ? 1 : 0;
}
