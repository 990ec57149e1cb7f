#pragma once

#include "files/File.h"
#include "osc/OscBundle.h"

#include <exception>

namespace kvx {

// A file of messages ("/preset/load", "/snapshot/import") read when its
// message was queued for the audio thread, so that the thread running the
// queue never opens a file: the messages are applied from memory. What
// finding or reading the file raised is raised again where the message runs,
// at the point where it would have been raised had the file been read then.
struct PreparedFileLoad {
    File file;
    OscBundle content;
    // Raised before anything is applied: the name names no file.
    std::exception_ptr findFailure;
    // Raised once the load has begun: the file's content is not readable.
    std::exception_ptr readFailure;
};

} // namespace kvx
