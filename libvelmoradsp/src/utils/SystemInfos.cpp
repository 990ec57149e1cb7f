#include "utils/SystemInfos.h"

#include "common/StringFormatting.h"

#include <bit>
#include <cstdio>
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

String SystemInfos::GetCpuSpeed()
{
    return StringFormatting::FrequencyToString(static_cast<double>(GetCpuSpeedInMegahertz()) * 1.0e6, true);
}

String SystemInfos::GetMemorySize()
{
    return formatMemorySize(getPhysicalMemorySize());
}

String SystemInfos::formatMemorySize(uint64_t bytes)
{
    struct Unit {
        uint64_t below;
        double divisor;
        char const* name;
    };
    static constexpr Unit units[] = {{1024ull, 1.0, " bytes"},
                                     {1048576ull, 1024.0, " KB"},
                                     {1073741824ull, 1048576.0, " MB"},
                                     {UINT64_MAX, 1073741824.0, " GB"}};
    Unit const* unit = units;
    while (unit->below != UINT64_MAX && bytes >= unit->below)
        ++unit;
    char text[64] = {};
    std::snprintf(text, sizeof text, "%.2f%s", static_cast<double>(bytes) / unit->divisor, unit->name);
    return String(static_cast<char const*>(text));
}

String SystemInfos::GetEndianness()
{
    return String(std::endian::native == std::endian::little ? "little endian" : "big endian");
}

String SystemInfos::GetHostApplicationName()
{
    return String("???");
}

} // namespace kvx
