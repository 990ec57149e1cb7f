#pragma once

#include "common/SoftwareVersion.h"
#include "common/String.h"

#include <cstdint>

namespace kvx {

// The library's entry and exit, and the texts that say which build it is.
class ApiInfos {
public:
    // Start-up: interns the well-known OSC addresses, lets the vector library
    // choose its code path and fills the name tables, so that no thread finds
    // them missing later. It runs once per process, however often it is
    // called; every call returns the result of that run.
    static bool InitializeLibrary() noexcept;

    // Empties the process-wide OSC address map, but only while no User exists:
    // any object still alive may hold addresses from it.
    static void ShutdownLibrary();

    // Held by each object that uses the library's shared tables, for its whole life.
    class User {
    public:
        User();
        ~User();
        User(User const&) = delete;
        User& operator=(User const&) = delete;
    };
    static uint64_t GetNumberOfUsers() noexcept;

    // Enters every well-known address into the pool and the global address map,
    // and makes every address constant.
    static void PreInitializeOscSymbols();

    static SoftwareVersion GetVersion() noexcept { return {5, 0, 2}; }

    // "zadida v5.0.2", with " (32-bit float)" after it when detailed.
    static String GetVersionAsString(bool detailed) noexcept;
    static String GetFloatingPointPrecisionString() noexcept;
    static String GetCpuWordSizeAsString() noexcept;
    // When the library was compiled, as "08 Jul 2021 16h57m24".
    static String GetBuildDateNicelyFormatted() noexcept;

    // The year of that date.
    static unsigned int getBuildYear() noexcept;

    // The steps of start-up, run each time it is called; true when every step succeeded.
    static bool performStartUp() noexcept;

    // The same from the compiler's date ("Jul  8 2021") and time ("16:57:24") texts.
    static String formatBuildDate(char const* date, char const* time) noexcept;
};

} // namespace kvx
