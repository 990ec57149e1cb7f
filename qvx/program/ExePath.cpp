/*
 * Finds the folder of the module holding this code, first through the dynamic loader and then
 * through the process's executable link. It then joins that folder with the last part of the
 * program name and resolves the result into the folder returned to the caller.
 */
#include "program/ExePath.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <unistd.h>

namespace qvx_internal {

namespace {

// The folder of the module this function is linked into; the process's own
// executable when the loader names it only by its program name.
bool moduleFolder(std::string& out)
{
    char resolved[PATH_MAX];
    Dl_info info{};
    std::string path;
    // The loader's name is used only when it holds a slash and resolves; a bare name falls back to
    // /proc/self/exe.
    if (dladdr(reinterpret_cast<void const*>(&moduleFolder), &info) && info.dli_fname && std::strchr(info.dli_fname, '/')
        && realpath(info.dli_fname, resolved))
        path = resolved;
    if (path.empty()) {
        // readlink does not terminate the text, so its length n is used, and one byte of the
        // buffer is left spare.
        ssize_t const n = readlink("/proc/self/exe", resolved, sizeof resolved - 1);
        if (n <= 0)
            return false;
        path.assign(resolved, static_cast<std::size_t>(n));
    }
    std::size_t const slash = path.rfind('/');
    if (slash == std::string::npos)
        return false;
    out = path.substr(0, slash);
    return true;
}

} // namespace

bool getExePath(char const* argv0, std::string& folder)
{
    std::string bundle;
    if (!moduleFolder(bundle))
        return false;
    char const* const lastSlash = std::strrchr(argv0, '/');
    std::string path = bundle + "/" + (lastSlash ? lastSlash + 1 : argv0);
    char resolved[PATH_MAX];
    if (realpath(path.c_str(), resolved))
        path = resolved;
    std::size_t const slash = path.rfind('/');
    // Keeps the trailing slash. Example: module folder /a/lib and argv0 ./bin/qvx give /a/lib/qvx;
    // if that resolves through a link, the target's folder is returned, else /a/lib/.
    folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    return true;
}

} // namespace qvx_internal
