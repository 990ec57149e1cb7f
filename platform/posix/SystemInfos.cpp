#include "utils/SystemInfos.h"

#include <cpuid.h>
#include <ctime>
#include <fstream>
#include <limits.h>
#include <pwd.h>
#include <set>
#include <string>
#include <sys/utsname.h>
#include <unistd.h>
#include <utility>
#include <vector>
#include <x86intrin.h>

namespace kvx {

String SystemInfos::GetHostName()
{
    char buffer[512] = {};
    if (gethostname(buffer, sizeof buffer - 1) != 0)
        return String();
    return withoutLocalDomain(String(static_cast<char const*>(buffer)));
}

bool SystemInfos::readUserAccount(String& accountName, String& fullName)
{
    long const suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(suggested > 0 ? static_cast<size_t>(suggested) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr)
        return false;
    accountName = String(entry.pw_name != nullptr ? entry.pw_name : "");
    // The comment field holds the full name before its first comma.
    String const comment(entry.pw_gecos != nullptr ? entry.pw_gecos : "");
    int64_t const comma = comment.IndexOfFirstOccurence(',', Case::sensitive);
    fullName = comma < 0 ? comment : comment.SubString(0, static_cast<unsigned long>(comma));
    return true;
}

String SystemInfos::GetFullpathOfTheCurrentProcess()
{
    char buffer[PATH_MAX + 1] = {};
    ssize_t const length = readlink("/proc/self/exe", buffer, PATH_MAX);
    if (length <= 0)
        return String("ERROR");
    return String::FromUTF8(buffer, static_cast<unsigned long>(length));
}

bool SystemInfos::SupportsAVX()
{
    unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0)
        return false;
    return (ecx & (1u << 28)) != 0;
}

uint64_t SystemInfos::GetPageSize()
{
    long const size = sysconf(_SC_PAGESIZE);
    return size > 0 ? static_cast<uint64_t>(size) : 4096;
}

String SystemInfos::GetOperatingSystemName()
{
    utsname names{};
    if (uname(&names) != 0)
        return String("Linux");
    return String("Linux ") + String(static_cast<char const*>(names.release));
}

String SystemInfos::GetCpuType()
{
    unsigned int highest = __get_cpuid_max(0x80000000u, nullptr);
    if (highest < 0x80000004u)
        return String();
    unsigned int registers[12] = {};
    for (unsigned int leaf = 0; leaf < 3; ++leaf)
        __get_cpuid(0x80000002u + leaf, &registers[leaf * 4], &registers[leaf * 4 + 1], &registers[leaf * 4 + 2],
                    &registers[leaf * 4 + 3]);
    char brand[64] = {};
    static_assert(sizeof registers == 48);
    __builtin_memcpy(brand, registers, sizeof registers);
    return String(static_cast<char const*>(brand)).Trimmed();
}

int32_t SystemInfos::GetNumberOfCpus()
{
    long const count = sysconf(_SC_NPROCESSORS_ONLN);
    return count > 0 ? static_cast<int32_t>(count) : 0;
}

int32_t SystemInfos::GetNumberOfPhysicalCpus()
{
    // A core is a distinct pair of package and core number among the online processors.
    std::set<std::pair<std::string, std::string>> cores;
    for (int32_t cpu = 0, count = GetNumberOfCpus(); cpu < count; ++cpu) {
        std::string const topology = "/sys/devices/system/cpu/cpu" + std::to_string(cpu) + "/topology/";
        std::string package, core;
        std::ifstream(topology + "physical_package_id") >> package;
        std::ifstream(topology + "core_id") >> core;
        if (!core.empty())
            cores.emplace(package, core);
    }
    return static_cast<int32_t>(cores.size());
}

int64_t SystemInfos::GetCpuSpeedInMegahertz()
{
    auto milliseconds = [] {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
    };
    int64_t const startTime = milliseconds();
    uint64_t const startCycles = __rdtsc();
    int64_t previous = 0;
    for (;;) {
        int64_t const elapsed = milliseconds() - startTime;
        if (elapsed <= 80)
            continue;
        auto const speed = static_cast<int64_t>((__rdtsc() - startCycles) / static_cast<uint64_t>(elapsed) / 1000);
        if (elapsed > 500 || (speed == previous && speed > 100))
            return speed;
        previous = speed;
    }
}

uint64_t SystemInfos::getPhysicalMemorySize()
{
    long const pages = sysconf(_SC_PHYS_PAGES);
    return pages > 0 ? static_cast<uint64_t>(pages) * GetPageSize() : 0;
}

} // namespace kvx
