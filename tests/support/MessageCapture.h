/*
 * Points the report-message callback at a formatter that appends to one shared string for the
 * object's lifetime, and restores the saved callback on destruction.
 */
#pragma once

// Routes the library's report-message operation into a string for one scope.

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>

#include "grelm/QVXCallbacks.h"

namespace qvx_test {

class MessageCapture {
public:
    MessageCapture() : saved(gQVXCallbacks.reportMessage)
    {
        text().clear();
        gQVXCallbacks.reportMessage = &record;
    }
    ~MessageCapture() { gQVXCallbacks.reportMessage = saved; }
    MessageCapture(MessageCapture const&) = delete;
    MessageCapture& operator=(MessageCapture const&) = delete;

    std::string const& output() const { return text(); }
    void clear() { text().clear(); }

private:
    static std::string& text()
    {
        // One string is shared by every instance, and each constructor empties it.
        static std::string captured;
        return captured;
    }
    // Several threads may report at once.
    static void record(char const* format, va_list args)
    {
        char buffer[8192];
        // vsnprintf cuts off messages longer than 8191 characters.
        std::vsnprintf(buffer, sizeof buffer, format, args);
        static std::mutex guard;
        std::lock_guard<std::mutex> lock(guard);
        text() += buffer;
    }

    void (*saved)(char const*, va_list);
};

} // namespace qvx_test
