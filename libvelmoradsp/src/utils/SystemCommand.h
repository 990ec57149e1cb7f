#pragma once

#include "common/String.h"
#include "concurrency/CriticalSection.h"

namespace kvx {

// Runs shell commands one at a time in the whole process. Only the library's
// own fixed commands go through here, never text that came from outside.
class SystemCommand {
public:
    SystemCommand() = delete;

    // The command's whole standard output, "ERROR" when it cannot be started,
    // empty when reading it failed.
    static String Execute(String const& command);

    static CriticalSection rwLock;

private:
    // Platform operation: runs the command and appends its output; false when
    // it could not be started.
    static bool runAndRead(String const& command, String& output);
};

} // namespace kvx
