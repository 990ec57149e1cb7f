#include <cstring>
#include <mutex>
#include <string>

#include "api/RunInterface.h"
#include "grelm/LangMessages.h"

// The text of the last failure of any run, for any thread to fetch.

namespace qvx_internal {
std::mutex mutex_lastErrMessage;
}

namespace {
std::string lastErrMess;
}

namespace qvx_2_99_94 {

int getErrorMessage(char* buffer, int size)
{
    if (!buffer || size < 1)
        return 0;
    std::lock_guard<std::mutex> lock(qvx_internal::mutex_lastErrMessage);
    std::size_t const n = std::min(lastErrMess.size(), static_cast<std::size_t>(size - 1));
    std::memcpy(buffer, lastErrMess.data(), n);
    buffer[n] = '\0';
    return 1;
}

void setErrorMessage(char const* text)
{
    try {
        std::lock_guard<std::mutex> lock(qvx_internal::mutex_lastErrMessage);
        lastErrMess = text ? text : "";
    } catch (...) {
    }
}

void storeErrorMessage(std::exception const& e) { setErrorMessage(e.what()); }

void setquiet(unsigned char quiet) { qvx_internal::l_quiet.store(quiet); }

} // namespace qvx_2_99_94
