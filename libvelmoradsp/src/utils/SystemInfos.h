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

    // The rules behind GetHostName and IsRunningInsideAbletonLive, on given texts.
    static String withoutLocalDomain(String const& hostName);
    static bool isAbletonLiveProcessPath(String const& processPath);

private:
    // Platform operation: the account name and the full-name field of the
    // password database entry of the process's user id.
    static bool readUserAccount(String& accountName, String& fullName);
};

} // namespace kvx
