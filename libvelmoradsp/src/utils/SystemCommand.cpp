/*
 * Execute holds rwLock for the whole run, so runs through it never overlap, and no exception
 * leaves it.
 */
#include "utils/SystemCommand.h"

#include "concurrency/ScopedLock.h"

namespace kvx {

CriticalSection SystemCommand::rwLock;

String SystemCommand::Execute(String const& command)
{
    ScopedLock lock(rwLock);
    try {
        String output;
        if (!runAndRead(command, output))
            return String("ERROR");
        return output;
    } catch (...) {
        return String();
    }
}

} // namespace kvx
