#include "utils/SystemInfos.h"

#include <cstdlib>

namespace kvx {

void SystemInfos::InitializeSystemInfos() {}

String SystemInfos::withoutLocalDomain(String const& hostName)
{
    static String const local(".local");
    int64_t const at = hostName.IndexOfLastOccurence(local, Case::insensitive);
    if (at < 0)
        return hostName;
    return hostName.SubString(0, static_cast<unsigned long>(at));
}

bool SystemInfos::isAbletonLiveProcessPath(String const& path)
{
    return path.Contains(String("Ableton Live")) || path.EndsWith(String("Live")) ||
           path.Contains(String("Ableton")) || path.EndsWith(String("Suite"));
}

bool SystemInfos::IsRunningInsideAbletonLive()
{
    return isAbletonLiveProcessPath(GetFullpathOfTheCurrentProcess());
}

String SystemInfos::GetLogonName()
{
    if (char const* user = std::getenv("USER"))
        return String(user);
    String account, fullName;
    if (readUserAccount(account, fullName))
        return account;
    return String();
}

String SystemInfos::GetFullUserName()
{
    String account, fullName;
    if (!readUserAccount(account, fullName))
        return String();
    return fullName.IsNotEmpty() ? fullName : account;
}

} // namespace kvx
