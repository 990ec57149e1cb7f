#pragma once

#include "maxhost/Events.h"

#include <cstdarg>
#include <mutex>
#include <vector>

namespace maxhost {

// The host's console: every line posted, in order, from any thread.
class Console {
public:
    void post(ConsoleLine::Kind kind, const t_object* x, const char* fmt, va_list args);
    void postText(ConsoleLine::Kind kind, const t_object* x, std::string text);

    std::vector<ConsoleLine> lines();
    // Lines posted since the last call; the runner prints these.
    std::vector<ConsoleLine> takeNew();
    void clear();
    void setEcho(bool on);

private:
    std::mutex lock;
    std::vector<ConsoleLine> all;
    size_t taken = 0;
    bool echo = false;
};

} // namespace maxhost
