#pragma once

#include "common/SourceLineInfo.h"
#include "common/String.h"

#include <exception>
#include <string>

namespace kvx {

// The exception of the library. It writes its line to the library log the moment
// it is made, on the thread that made it, whether or not anybody catches it.
class Exception : public std::exception {
public:
    Exception(String const& message, SourceLineInfo const& where, bool withLocation, bool exitAfter) noexcept;
    Exception(std::exception const& other, SourceLineInfo const& where, bool withLocation, bool exitAfter) noexcept;
    // Passes a failure on through one more layer: same message, this layer's location.
    Exception(Exception const& other, SourceLineInfo const& where, bool withLocation, bool exitAfter) noexcept;

    Exception(Exception const&) = default;
    Exception& operator=(Exception const&) = default;
    ~Exception() override = default;

    char const* what() const noexcept override { return message.c_str(); }

    std::string const& GetMessage() const noexcept { return message; }
    SourceLineInfo const& GetLocation() const noexcept { return location; }

    // The catcher's side of the re-throw rule; call it inside a catch block.
    // A kvx::Exception becomes a plain kvx::Exception with the new location, any
    // other standard exception a kvx::Exception with its text, anything else
    // kvx::exceptions::Unknown.
    [[noreturn]] static void Rethrow(SourceLineInfo const& where);

protected:
    void handleIt(bool withLocation, bool exitAfter) noexcept;

private:
    std::string message;
    SourceLineInfo location;
};

} // namespace kvx

// Throws a kvx::Exception with the given message from the code that names it.
#define KVX_THROW(message) throw ::kvx::Exception((message), KVX_SOURCE_LOCATION, true, false)

// Ends a try block by passing every failure on with this location.
#define KVX_CATCH_AND_RETHROW \
    catch (...) { ::kvx::Exception::Rethrow(KVX_SOURCE_LOCATION); }
