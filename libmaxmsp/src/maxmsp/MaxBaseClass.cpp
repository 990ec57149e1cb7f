/*
 * Writes an object's identity to the host console: a version line picked from the object's class
 * name, with a note when the host is Ableton Live. On request it adds a fixed list of labelled
 * facts about the machine, which PostVersion posts one line at a time.
 */
#include "maxmsp/MaxBaseClass.h"

#include "maxmsp/Console.h"
#include "maxmsp/MaxWrapperClassMsp.h"

#include "kelt/ProductVersions.h"
#include "common/Date.h"
#include "utils/SystemInfos.h"

namespace maxmsp {

void MaxBaseClass::PostVersion(t_object* x, bool details)
{
    // The class name comes from the host's own record of the object, so every class of the binding
    // goes through the same choice in GetVersionLine.
    Console::postMessage(x, GetVersionLine(kvx::String(object_classname(x)->s_name), IsRunningInAbletonLive()));
    if (!details)
        return;
    for (kvx::String const& line : GetSystemReport())
        if (line.IsNotEmpty())
            object_post(x, "%s", line.GetCString());
}

kvx::String MaxBaseClass::GetVersionLine(kvx::String const& className, bool inAbletonLive)
{
    kvx::String line;
    // The checks run in this order, so a name holding both "tressel" and ".adm." gets the Tressel
    // version; any other name gets the general package version.
    if (className.Contains(kvx::String("tressel")))
        line = Kelt::TresselVersion::GetVersionAsString();
    else if (className.Contains(kvx::String(".adm.")))
        line = Kelt::CorvaneVersion::GetVersionAsString();
    else
        line = Kelt::Kelt5MaxMspVersion::GetVersionAsString();
    if (inAbletonLive)
        line << " (running in Ableton Live)";
    return line;
}

kvx::StringArray MaxBaseClass::GetSystemReport()
{
    using kvx::String;
    using kvx::SystemInfos;
    kvx::StringArray report;
    report.PushBack("Max: " + SystemInfos::GetHostApplicationName());
    report.PushBack(String("Path: "));
    report.PushBack("Date: " + kvx::Date::GetCurrentSortableDate());
    report.PushBack("Hostname: " + SystemInfos::GetHostName());
    report.PushBack("User: " + SystemInfos::GetLogonName());
    report.PushBack("Username: " + SystemInfos::GetFullUserName());
    report.PushBack("OS: " + SystemInfos::GetOperatingSystemName());
    report.PushBack("CPU Type: " + SystemInfos::GetCpuType());
    report.PushBack("Number of CPU: " + String(SystemInfos::GetNumberOfCpus()));
    report.PushBack("Number of physical CPU: " + String(SystemInfos::GetNumberOfPhysicalCpus()));
    report.PushBack("CPU speed: " + SystemInfos::GetCpuSpeed());
    report.PushBack("RAM: " + SystemInfos::GetMemorySize());
    report.PushBack("Endianness: " + SystemInfos::GetEndianness());
    return report;
}

} // namespace maxmsp
