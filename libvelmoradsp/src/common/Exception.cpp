/*
 * Logs every library exception the moment it is built, and turns whatever a catch block holds into
 * a library exception that carries the catcher's location.
 */
#include "common/Exception.h"

#include "common/ConsoleLog.h"
#include "common/Exceptions.h"

#include <cstdlib>

namespace kvx {

namespace {

// Longer messages start on a line of their own, under the heading.
constexpr size_t longMessage = 200;

} // namespace

Exception::Exception(String const& text, SourceLineInfo const& where, bool withLocation, bool exitAfter) noexcept
    : message(text.ToStdString()), location(where)
{
    handleIt(withLocation, exitAfter);
}

Exception::Exception(std::exception const& other, SourceLineInfo const& where, bool withLocation,
                     bool exitAfter) noexcept
    : message(other.what()), location(where)
{
    handleIt(withLocation, exitAfter);
}

Exception::Exception(Exception const& other, SourceLineInfo const& where, bool withLocation, bool exitAfter) noexcept
    : message(other.message), location(where)
{
    handleIt(withLocation, exitAfter);
}

void Exception::handleIt(bool withLocation, bool exitAfter) noexcept
{
    String line;
    // The location is written only when asked for and known; a message over 200 bytes then starts
    // on the line below the heading.
    if (withLocation && location.GetFileName().IsNotEmpty()) {
        line << "Exception occurred in " << location.ToString(false) << " : ";
        if (message.size() > longMessage)
            line << "\n";
    } else {
        line << "Exception occurred: ";
    }
    line << message << "\n";
    ConsoleLog::Print(line);
    // With exitAfter, the process ends with status 1 right after the line is logged.
    if (exitAfter)
        std::exit(1);
}

void Exception::Rethrow(SourceLineInfo const& where)
{
    try {
        // Re-raises the exception being handled so that each kind is caught in turn; every new
        // exception logs its own line, so each layer that rethrows adds one.
        throw;
    } catch (Exception const& e) {
        throw Exception(e, where, true, false);
    } catch (std::exception const& e) {
        throw Exception(e, where, true, false);
    } catch (...) {
        throw exceptions::Unknown(where);
    }
}

} // namespace kvx
