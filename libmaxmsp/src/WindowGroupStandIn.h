#pragma once

// Until the help, status and snapshot windows are built, an object's window
// group handles no window message, so that each one is reported as failing.

#include "osc/MessageFlag.h"
#include "osc/OscInterface.h"
#include "osc/OscMessage.h"

namespace wimo {

class MaxMspOscHelpAndStatus {
public:
    explicit MaxMspOscHelpAndStatus(kvx::OscInterface&) {}
    MaxMspOscHelpAndStatus(MaxMspOscHelpAndStatus const&) = delete;
    MaxMspOscHelpAndStatus& operator=(MaxMspOscHelpAndStatus const&) = delete;

    bool ProcessMessage(kvx::OscMessage const&, kvx::MessageFlag const&) { return false; }
    void OpenStatusWinwdow() {}
    void SetTitles(kvx::String const&, kvx::String const&, kvx::String const&) {}
};

} // namespace wimo
