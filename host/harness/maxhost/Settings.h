#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace maxhost {

// The folder this build writes its object modules to.
std::filesystem::path builtModuleFolder();

// The knobs a test or the runner sets before creating objects.
struct Settings {
    short maxVersion = 0x812;   // what maxversion() reports
    bool abletonLive = false;   // whether the host claims to be Ableton Live (see maxhost/HostClaims.h)
    double sampleRate = 44100;
    int vectorSize = 64;
    bool realtime = false;      // pace audio blocks by the clock instead of running them at once
    bool echoConsole = false;   // copy console lines to standard error as they are posted
    bool keepSignals = true;    // Box::signal() keeps every sample (the runner streams them instead)
    // Box::events() keeps every message its object sent, for boxes created
    // from then on; without it a box reads only what the session has not
    // taken yet (the runner takes and prints them).
    bool keepEvents = true;
    // Offline: blocks that queue only reports (maxhost/QelemHints.h) run on,
    // and the reports go out when the blocks stop for anything else, with
    // that later time (the runner prints no times).
    bool reportsMayWait = false;
    std::vector<std::filesystem::path> searchPath;    // folders searched for files, in order
    std::vector<std::filesystem::path> moduleFolders = {builtModuleFolder()}; // searched for "<class>.so", in order
    // Classes whose modules the session loads when it opens, before it starts
    // its threads; one that cannot be loaded is left for create() to report.
    std::vector<std::string> preloadClasses;
};

} // namespace maxhost
