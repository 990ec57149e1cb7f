/*
 * Answers questions about the host from POSIX and Linux sources: sysconf for page size, processor
 * count and memory, the password database for the current user, uname for the kernel release, and
 * /proc and /sys for the executable path and core topology. When its source fails, each call falls
 * back to an empty, false, zero or fixed value instead of throwing.
 */
#include "utils/SystemInfos.h"

#include <fstream>
#include <limits.h>
#include <pwd.h>
#include <set>
#include <string>
#include <sys/utsname.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace kvx {

String SystemInfos::GetHostName()
{
    char buffer[512] = {};
    // The zeroed buffer and the one byte held back keep a NUL at the end even if a long name is
    // cut without one.
    if (gethostname(buffer, sizeof buffer - 1) != 0)
        return String();
    return withoutLocalDomain(String(static_cast<char const*>(buffer)));
}

bool SystemInfos::readUserAccount(String& accountName, String& fullName)
{
    long const suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when the system sets no limit, so a fixed 16384 bytes is used then.
    std::vector<char> buffer(suggested > 0 ? static_cast<size_t>(suggested) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    // An unknown user id still returns 0, but with found left null, so both are tested.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr)
        return false;
    accountName = String(entry.pw_name != nullptr ? entry.pw_name : "");
    // The comment field holds the full name before its first comma.
    String const comment(entry.pw_gecos != nullptr ? entry.pw_gecos : "");
    int64_t const comma = comment.IndexOfFirstOccurence(',', Case::sensitive);
    // For a comment field "A B,room 3" the comma is at 3, so the full name is the first three
    // characters, "A B"; with no comma the whole field is kept.
    fullName = comma < 0 ? comment : comment.SubString(0, static_cast<unsigned long>(comma));
    return true;
}

String SystemInfos::GetFullpathOfTheCurrentProcess()
{
    char buffer[PATH_MAX + 1] = {};
    // readlink adds no NUL, so the returned length, and not the terminator, bounds the path.
    ssize_t const length = readlink("/proc/self/exe", buffer, PATH_MAX);
    if (length <= 0)
        return String("ERROR");
    return String::FromUTF8(buffer, static_cast<unsigned long>(length));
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

int32_t SystemInfos::GetNumberOfCpus()
{
    long const count = sysconf(_SC_NPROCESSORS_ONLN);
    return count > 0 ? static_cast<int32_t>(count) : 0;
}

int32_t SystemInfos::GetNumberOfPhysicalCpus()
{
    // A core is a distinct pair of package and core number among the online processors.
    std::set<std::pair<std::string, std::string>> cores;
    // Two logical processors that report package 0 and core 0 count as one core; a processor whose
    // core_id file cannot be read is skipped.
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

uint64_t SystemInfos::getPhysicalMemorySize()
{
    long const pages = sysconf(_SC_PHYS_PAGES);
    // Total memory is pages times page size, so 0 pages, or a failed query, gives 0.
    return pages > 0 ? static_cast<uint64_t>(pages) * GetPageSize() : 0;
}

} // namespace kvx
