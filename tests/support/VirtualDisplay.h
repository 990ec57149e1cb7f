#pragma once

#include <string>

namespace testing_support {

// A bare Xvfb server on a free display number, for tests that open windows.
// It ends with the test program (and with this object).
class VirtualDisplay {
public:
    VirtualDisplay();
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    // Such as ":12".
    const std::string& name() const { return display; }

private:
    int pid = -1;
    std::string display;
};

} // namespace testing_support
