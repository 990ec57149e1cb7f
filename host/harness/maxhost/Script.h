#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace maxhost {

// Timed messages for the runner: "<milliseconds of audio time> <message>",
// one per line; blank lines and lines starting with '#' are skipped.
struct TimedMessage {
    double time = 0;
    std::string message;
};

class Script {
public:
    // Throws HostError naming the line for a time that is not a number at or
    // above 0, or a line without a message. `where` names the line in errors.
    static TimedMessage parseLine(std::string_view line, const std::string& where);
    // Empty lines and comments give no message.
    static std::vector<TimedMessage> parse(std::string_view text, const std::string& source);
    static std::vector<TimedMessage> parseFile(const std::filesystem::path& file);
};

} // namespace maxhost
