#pragma once

namespace Kelt {

// The sound-field library's entry points, which the Max binding calls in
// place of the foundation library's own.
class ApiInfos {
public:
    // The foundation library's start-up, then the sound-field name tables.
    // Runs once per process; every call returns the result of that run.
    static bool InitializeLibrary() noexcept;
    static void ShutdownLibrary();
    // The mixing console's vocabulary, for a player inside a host that runs consoles.
    static void InitializeSymbolsForAbletonLive();
};

} // namespace Kelt
