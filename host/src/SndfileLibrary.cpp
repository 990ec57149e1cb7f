/*
 * Loads libsndfile at run time with dlopen and fills a table of the four entry points the host
 * calls; a function-local static builds it once, and later calls reuse it.
 */
#include "SndfileLibrary.h"

#include "maxhost/HostError.h"

#include <dlfcn.h>

#include <string>
#include <type_traits>

namespace maxhost {

namespace {

constexpr const char* libraryName = "libsndfile.so.1";

SndfileLibrary load()
{
    void* handle = dlopen(libraryName, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* why = dlerror();
        // The dlerror text is added only when there is one, so the message never takes a null
        // pointer.
        throw HostError(std::string("cannot load ") + libraryName + (why != nullptr ? std::string(": ") + why : ""));
    }
    auto resolve = [handle](auto& function, const char* name) {
        // Casting dlsym's result to the member's own pointer type keeps each entry typed as its
        // sndfile declaration.
        function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(handle, name));
        if (function == nullptr)
            throw HostError(std::string(libraryName) + " has no " + name);
    };
    SndfileLibrary library;
    // Any missing symbol throws before the table is returned, so a returned table has no null
    // entry.
    resolve(library.openDescriptor, "sf_open_fd");
    resolve(library.close, "sf_close");
    resolve(library.readfFloat, "sf_readf_float");
    resolve(library.strerror, "sf_strerror");
    return library;
}

} // namespace

const SndfileLibrary& SndfileLibrary::get()
{
    static const SndfileLibrary library = load();
    return library;
}

} // namespace maxhost
