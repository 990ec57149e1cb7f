#pragma once

#include "common/LibraryVersion.h"

#include <cstdint>

namespace kvx {

// The library's entry and exit, and the texts that say which build it is.
class ApiInfos : public LibraryVersion {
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

    // The steps of start-up, run each time it is called; true when every step succeeded.
    static bool performStartUp() noexcept;
};

} // namespace kvx
