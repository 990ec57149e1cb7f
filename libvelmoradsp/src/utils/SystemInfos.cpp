/*
 * Answers questions about the machine and the process: processor facts from the cpuid and rdtsc
 * instructions, the user from the environment and the account database, and sizes and names as
 * display text. Pure text rules, such as host-name trimming and memory formatting, are public
 * static functions that take their input as arguments, while platform calls stay private.
 */
#include "utils/SystemInfos.h"

#include "common/StringFormatting.h"

#include <bit>
#include <chrono>
#include <cpuid.h>
#include <cstdio>
#include <cstdlib>
#include <x86intrin.h>

namespace kvx {

void SystemInfos::InitializeSystemInfos() {}

String SystemInfos::withoutLocalDomain(String const& hostName)
{
    static String const local(".local");
    // Matches without regard to case and cuts at the last match: "Studio.LOCAL" has it at index 6
    // and gives "Studio". When nothing matches, the name is kept whole.
    int64_t const at = hostName.IndexOfLastOccurence(local, Case::insensitive);
    if (at < 0)
        return hostName;
    return hostName.SubString(0, static_cast<unsigned long>(at));
}

bool SystemInfos::isAbletonLiveProcessPath(String const& path)
{
    // True when any one of the four tests holds, so a path that merely ends in "Suite" also
    // counts.
    return path.Contains(String("Ableton Live")) || path.EndsWith(String("Live")) ||
           path.Contains(String("Ableton")) || path.EndsWith(String("Suite"));
}

bool SystemInfos::IsRunningInsideAbletonLive()
{
    return isAbletonLiveProcessPath(GetFullpathOfTheCurrentProcess());
}

String SystemInfos::GetLogonName()
{
    // A USER that is set but empty still returns here, as an empty name, before the account is
    // tried.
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

bool SystemInfos::SupportsAVX()
{
    unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0)
        return false;
    // Bit 28 of ECX from leaf 1 is the processor's AVX flag. A zero from __get_cpuid means leaf 1
    // could not be read.
    return (ecx & (1u << 28)) != 0;
}

String SystemInfos::GetCpuType()
{
    unsigned int highest = __get_cpuid_max(0x80000000u, nullptr);
    // The brand text needs the extended leaves 0x80000002 to 0x80000004, which give 16 bytes each.
    if (highest < 0x80000004u)
        return String();
    unsigned int registers[12] = {};
    for (unsigned int leaf = 0; leaf < 3; ++leaf)
        __get_cpuid(0x80000002u + leaf, &registers[leaf * 4], &registers[leaf * 4 + 1], &registers[leaf * 4 + 2],
                    &registers[leaf * 4 + 3]);
    // The 48 copied bytes go into 64 zeroed ones, so the text always ends in a zero even when the
    // processor fills all 48.
    char brand[64] = {};
    static_assert(sizeof registers == 48);
    __builtin_memcpy(brand, registers, sizeof registers);
    return String(static_cast<char const*>(brand)).Trimmed();
}

int64_t SystemInfos::GetCpuSpeedInMegahertz()
{
    auto const start = std::chrono::steady_clock::now();
    auto milliseconds = [start] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    };
    uint64_t const startCycles = __rdtsc();
    int64_t previous = 0;
    for (;;) {
        auto const elapsed = static_cast<int64_t>(milliseconds());
        if (elapsed <= 80)
            continue;
        // Cycles per millisecond divided by 1000 give MHz: 243,000,000 cycles in 81 ms is
        // 3,000,000 per ms, so the result is 3000.
        auto const speed = static_cast<int64_t>((__rdtsc() - startCycles) / static_cast<uint64_t>(elapsed) / 1000);
        // Stops when two successive estimates agree above 100 MHz, or after 500 ms whatever the
        // estimates are.
        if (elapsed > 500 || (speed == previous && speed > 100))
            return speed;
        previous = speed;
    }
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
    // The last unit's UINT64_MAX bound stops the walk inside the array. For example, 3,221,225,472
    // bytes passes three bounds and prints "3.00 GB", while 1536 prints "1.50 KB".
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
