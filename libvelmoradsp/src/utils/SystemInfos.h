#pragma once

#include "common/String.h"

#include <cstdint>

namespace kvx {

// Facts about the host machine and process, so that the rest of the library
// makes no platform calls of its own.
class SystemInfos {
public:
    SystemInfos() = delete;

    static void InitializeSystemInfos();

    // The network name without a trailing ".local" part; empty when unreadable.
    static String GetHostName();
    // USER, else the account of the process's user id; empty when neither is known.
    static String GetLogonName();
    // The account's full name; the account name when it has none.
    static String GetFullUserName();
    static String GetFullpathOfTheCurrentProcess();
    static bool IsRunningInsideAbletonLive();
    static bool SupportsAVX();
    static uint64_t GetPageSize();
    // "Linux" and the kernel release.
    static String GetOperatingSystemName();

    // The processor's brand text, empty when it gives none.
    static String GetCpuType();
    static int32_t GetNumberOfCpus();
    // Processor cores; 0 when the system does not tell.
    static int32_t GetNumberOfPhysicalCpus();
    // Measured by counting cycles for 80 to 500 ms; the calling thread is busy meanwhile.
    static int64_t GetCpuSpeedInMegahertz();
    static String GetCpuSpeed();
    static String GetMemorySize();
    static String GetEndianness();
    // No host application can be named here: "???".
    static String GetHostApplicationName();

    // Two decimals and a binary unit: bytes, KB, MB or GB.
    static String formatMemorySize(uint64_t bytes);

    // The rules behind GetHostName and IsRunningInsideAbletonLive, on given texts.
    static String withoutLocalDomain(String const& hostName);
    static bool isAbletonLiveProcessPath(String const& processPath);

private:
    // Platform operation: the account name and the full-name field of the
    // password database entry of the process's user id.
    static bool readUserAccount(String& accountName, String& fullName);
    // Platform operation: the installed physical memory in bytes, 0 when unknown.
    static uint64_t getPhysicalMemorySize();
};

} // namespace kvx
