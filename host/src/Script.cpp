/*
 * Parses timed-message scripts. Each line that is neither blank nor begins with # holds a time in
 * milliseconds, then a message. The message is checked with Box::parseMessage and returned as text
 * with its time. Every error names the source and the line number.
 */
#include "maxhost/Script.h"

#include "maxhost/Box.h"
#include "maxhost/HostError.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace maxhost {

namespace {

bool blank(char c)
{
    // Newlines are not blanks, because getline has already split on them; \r is one, so files with
    // CRLF line ends parse.
    return c == ' ' || c == '\t' || c == '\r';
}

std::string_view trim(std::string_view s)
{
    while (!s.empty() && blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && blank(s.back()))
        s.remove_suffix(1);
    return s;
}

} // namespace

TimedMessage Script::parseLine(std::string_view line, const std::string& where)
{
    std::string_view text = trim(line);
    size_t cut = 0;
    while (cut < text.size() && !blank(text[cut]))
        ++cut;
    std::string time(text.substr(0, cut));
    std::string_view message = trim(text.substr(cut));
    // errno is cleared so that an ERANGE seen afterwards can only come from this strtod.
    errno = 0;
    char* end = nullptr;
    double value = std::strtod(time.c_str(), &end);
    // The whole token must be a finite number at or above 0. "12ms" stops at the m, "1e999" sets
    // ERANGE, and "inf" parses but is not finite.
    if (time.empty() || end != time.c_str() + time.size() || errno == ERANGE || !std::isfinite(value) || value < 0)
        throw HostError(where + ": bad time \"" + time + "\" (milliseconds, a number at or above 0)");
    if (message.empty())
        throw HostError(where + ": no message after the time " + time);
    try {
        // Parsed only to check it; the message is kept as text, and any parse error is thrown
        // again with its location in front.
        Box::parseMessage(message);
    } catch (const HostError& e) {
        throw HostError(where + ": " + e.what());
    }
    return {value, std::string(message)};
}

std::vector<TimedMessage> Script::parse(std::string_view text, const std::string& source)
{
    std::vector<TimedMessage> messages;
    std::istringstream lines {std::string(text)};
    std::string line;
    // Every line is counted, skipped ones included, so an error names the line as it stands in the
    // file.
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        std::string_view content = trim(line);
        if (content.empty() || content.front() == '#')
            continue;
        messages.push_back(parseLine(content, source + ":" + std::to_string(number)));
    }
    return messages;
}

std::vector<TimedMessage> Script::parseFile(const std::filesystem::path& file)
{
    // In binary mode each \r stays on its line, where trim removes it.
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw HostError("cannot read script " + file.string());
    std::stringstream content;
    content << in.rdbuf();
    return parse(content.str(), file.string());
}

} // namespace maxhost
