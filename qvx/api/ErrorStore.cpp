/*
 * Keeps the last failure text in one function-local static store, guarded by its mutex, behind
 * C-style entries that set it, copy it out or store an exception's what().
 */
#include "api/ErrorStore.h"

#include <algorithm>
#include <cstring>

#include "api/RunInterface.h"
#include "grelm/LangMessages.h"

namespace qvx_internal {

ErrorStore& ErrorStore::library()
{
    static ErrorStore store;
    return store;
}

void ErrorStore::set(char const* text)
{
    std::lock_guard<std::mutex> lock(mutex_lastErrMessage);
    // A null text is stored as empty.
    lastErrMess = text ? text : "";
}

void ErrorStore::copyTo(char* buffer, int size) const
{
    std::lock_guard<std::mutex> lock(mutex_lastErrMessage);
    // Needs size ≥ 1, which getErrorMessage checks first. A size of 4 and "error" give "err".
    std::size_t const n = std::min(lastErrMess.size(), static_cast<std::size_t>(size - 1));
    std::memcpy(buffer, lastErrMess.data(), n);
    buffer[n] = '\0';
}

} // namespace qvx_internal

namespace qvx_2_99_94 {

int getErrorMessage(char* buffer, int size)
{
    if (!buffer || size < 1)
        return 0;
    qvx_internal::ErrorStore::library().copyTo(buffer, size);
    return 1;
}

void setErrorMessage(char const* text)
{
    // Called while a failure is handled: a text that cannot be stored is lost, not thrown.
    try {
        qvx_internal::ErrorStore::library().set(text);
    } catch (...) {
    }
}

void storeErrorMessage(std::exception const& e) { setErrorMessage(e.what()); }

void setquiet(unsigned char quiet) { qvx_internal::l_quiet.store(quiet); }

} // namespace qvx_2_99_94
