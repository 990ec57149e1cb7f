#pragma once

// The text of the last failure of any run, for any thread to fetch: the
// library keeps one, since the entry that reads it names no run. A
// successful call never clears it.

#include <mutex>
#include <string>

namespace qvx_internal {

class ErrorStore {
public:
    // The library's one store.
    static ErrorStore& library();

    void set(char const* text);
    // Copies at most size - 1 characters and a terminating zero.
    void copyTo(char* buffer, int size) const;

private:
    mutable std::mutex mutex_lastErrMessage;
    std::string lastErrMess;
};

} // namespace qvx_internal
