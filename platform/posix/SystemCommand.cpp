/*
 * Runs a command through the shell and appends everything it prints to output; true means only
 * that the pipe opened.
 */
#include "utils/SystemCommand.h"

#include <cstdio>

namespace kvx {

bool SystemCommand::runAndRead(String const& command, String& output)
{
    std::FILE* stream = popen(command.GetCString(), "r");
    if (stream == nullptr)
        return false;
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, stream) != nullptr)
        output << buffer;
    pclose(stream);
    return true;
}

} // namespace kvx
