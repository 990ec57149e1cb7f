#include "common/ConsoleLog.h"

#include <syslog.h>

namespace kvx {

uint32_t const ConsoleLog::moduleType = 0;

void ConsoleLog::Print(String const& line) noexcept
{
    switch (type.load(std::memory_order_relaxed)) {
    case 0:
        // Opened and closed for every line, as the log is rare; LOG_PERROR also
        // echoes it on standard error, so no log daemon is needed to see it.
        openlog("kvx", LOG_PID | LOG_CONS | LOG_NDELAY | LOG_PERROR, LOG_USER);
        setlogmask(LOG_UPTO(LOG_NOTICE));
        syslog(LOG_NOTICE, "%s", line.GetCString());
        closelog();
        break;
    case 1:
        writeToStream(stderr, line, true);
        break;
    case 2:
        writeToStream(stdout, line, true);
        break;
    default:
        break;
    }
}

} // namespace kvx
