#pragma once

#include "TestEnvironment.h"
#include "common/ConsoleLog.h"

#include <string>

// Sends the library log to standard error for one scope and captures what it writes.
class LogCapture {
public:
    explicit LogCapture(uint32_t logType = 1) : previous(kvx::ConsoleLog::type.load())
    {
        kvx::ConsoleLog::SetType(logType);
    }
    ~LogCapture() { kvx::ConsoleLog::SetType(previous); }

    std::string text() { return capture.text(); }

private:
    uint32_t previous;
    testing_support::CaptureStderr capture;
};
