/*
 * Answers questions about the machine, the user and the process from Win32 calls; an answer the
 * system refuses comes back empty, zero, false or, for the process path, the text ERROR.
 */
#include "utils/SystemInfos.h"

#include "WideText.h"
#include "WindowsHeaders.h"
#include "utils/WindowsVersion.h"

#include <vector>

namespace kvx {

String SystemInfos::GetHostName()
{
    char buffer[128] = {};
    // Capacity goes in and the count written without the NUL comes out; one byte is kept spare so
    // the text always ends, and a name that does not fit gives an empty String.
    DWORD length = sizeof buffer - 1;
    if (!GetComputerNameExA(ComputerNamePhysicalDnsHostname, buffer, &length))
        return String();
    return String::FromUTF8(buffer, length);
}

bool SystemInfos::readUserAccount(String& accountName, String& fullName)
{
    // Windows gives no full name apart from the logon name.
    char buffer[256] = {};
    DWORD length = sizeof buffer - 1;
    if (!GetUserNameA(buffer, &length))
        return false;
    // The count GetUserNameA gives back includes the NUL, so the text is read up to its NUL rather
    // than by length; both names get the logon name.
    accountName = fullName = String(static_cast<char const*>(buffer));
    return true;
}

String SystemInfos::GetFullpathOfTheCurrentProcess()
{
    wchar_t buffer[MAX_PATH * 4] = {};
    DWORD const length = GetModuleFileNameW(nullptr, buffer, MAX_PATH * 4);
    // A path that fills all 1040 wide characters may be cut off, so it is refused.
    if (length == 0 || length >= MAX_PATH * 4)
        return String("ERROR");
    return WideText::ToUTF8(buffer, length);
}

uint64_t SystemInfos::GetPageSize()
{
    SYSTEM_INFO info{};
    GetSystemInfo(&info);
    // Falls back to 4096 if the system reports 0.
    return info.dwPageSize > 0 ? info.dwPageSize : 4096;
}

String SystemInfos::GetOperatingSystemName()
{
    // Tells whether the running system is at least major.minor; the service-pack fields stay zero,
    // so they never rule a version out.
    auto const atLeast = [](unsigned major, unsigned minor) {
        OSVERSIONINFOEXA version{};
        version.dwOSVersionInfoSize = sizeof version;
        version.dwMajorVersion = major;
        version.dwMinorVersion = minor;
        ULONGLONG mask = 0;
        mask = VerSetConditionMask(mask, VER_MAJORVERSION, VER_GREATER_EQUAL);
        mask = VerSetConditionMask(mask, VER_MINORVERSION, VER_GREATER_EQUAL);
        mask = VerSetConditionMask(mask, VER_SERVICEPACKMAJOR, VER_GREATER_EQUAL);
        mask = VerSetConditionMask(mask, VER_SERVICEPACKMINOR, VER_GREATER_EQUAL);
        return VerifyVersionInfoA(&version, VER_MAJORVERSION | VER_MINORVERSION | VER_SERVICEPACKMAJOR | VER_SERVICEPACKMINOR,
                                  mask) != FALSE;
    };
    return WindowsVersion::NameOf(WindowsVersion::TypeOf(atLeast));
}

int32_t SystemInfos::GetNumberOfCpus()
{
    SYSTEM_INFO info{};
    GetSystemInfo(&info);
    return static_cast<int32_t>(info.dwNumberOfProcessors);
}

int32_t SystemInfos::GetNumberOfPhysicalCpus()
{
    DWORD bytes = 0;
    // This first call only reports the bytes needed.
    GetLogicalProcessorInformation(nullptr, &bytes);
    size_t const count = bytes / sizeof(SYSTEM_LOGICAL_PROCESSOR_INFORMATION);
    if (count == 0)
        return 0;
    std::vector<SYSTEM_LOGICAL_PROCESSOR_INFORMATION> entries(count);
    bytes = static_cast<DWORD>(count * sizeof(SYSTEM_LOGICAL_PROCESSOR_INFORMATION));
    if (!GetLogicalProcessorInformation(entries.data(), &bytes))
        return 0;
    int32_t cores = 0;
    // Each core entry counts once, whatever its threads: four cores with two threads each give 4,
    // where GetNumberOfCpus gives 8.
    for (size_t i = 0; i < bytes / sizeof(SYSTEM_LOGICAL_PROCESSOR_INFORMATION); ++i)
        if (entries[i].Relationship == RelationProcessorCore)
            ++cores;
    return cores;
}

uint64_t SystemInfos::getPhysicalMemorySize()
{
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    return GlobalMemoryStatusEx(&status) ? status.ullTotalPhys : 0;
}

} // namespace kvx
