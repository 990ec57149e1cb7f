#pragma once

#include <sndfile.h>

namespace maxhost {

// libsndfile, loaded when the host first reads a sound file. Most
// runs never do, and loading it at start-up with the codec libraries it
// depends on took about ten milliseconds of every maxrun process.
struct SndfileLibrary {
    decltype(&::sf_open_fd) openDescriptor = nullptr;
    decltype(&::sf_close) close = nullptr;
    decltype(&::sf_readf_float) readfFloat = nullptr;
    decltype(&::sf_strerror) strerror = nullptr;

    // Loaded on the first call and kept for the process; a library that
    // cannot be loaded is a HostError, and the next call tries again.
    static const SndfileLibrary& get();
};

} // namespace maxhost
