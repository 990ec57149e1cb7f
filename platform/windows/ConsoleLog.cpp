#include "common/ConsoleLog.h"

#include "WideText.h"
#include "WindowsHeaders.h"

namespace kvx {

// A module has no system log on Windows: its lines go to the debugger only.
uint32_t const ConsoleLog::moduleType = 3;

void ConsoleLog::Print(String const& line) noexcept
{
    switch (type.load(std::memory_order_relaxed)) {
    case 1:
        writeToStream(stderr, line, true);
        break;
    case 2:
        writeToStream(stdout, line, false);
        break;
    default:
        break;
    }
    try {
        std::wstring const wide = WideText::FromUTF8(line);
        OutputDebugStringW(L"kvx >> ");
        OutputDebugStringW(wide.c_str());
        OutputDebugStringW(L"\n");
    } catch (...) {
        // The log never throws; a line that cannot be converted is not shown.
    }
}

} // namespace kvx
