/*
 * Turns a class name into the file "<name>.so" in the first module folder that holds it as a
 * regular file, opens that library with dlopen and runs its entry point inside Runtime::guarded.
 * The entry point is ext_main, called with a null argument, or else main. The mutex guards both
 * the folder list and the map of loaded files. It is not held during dlopen or while the entry
 * point runs. A file already in the map returns at once, so its entry point is not called again.
 */
#include "ModuleLoader.h"

#include "Runtime.h"

#include "maxhost/HostError.h"

#include <dlfcn.h>

namespace maxhost {

namespace fs = std::filesystem;

namespace {

// A class name picks a file in a module folder and nothing else.
bool isPlainName(const std::string& name)
{
    // Rejects an empty name, a leading dot, any slash and an embedded NUL, so "../x" never reaches
    // the folder join.
    return !name.empty() && name[0] != '.' && name.find('/') == std::string::npos && name.find('\0') == std::string::npos;
}

} // namespace

void ModuleLoader::setFolders(std::vector<fs::path> f)
{
    std::lock_guard guard(lock);
    folders = std::move(f);
}

std::optional<fs::path> ModuleLoader::find(const std::string& className)
{
    if (!isPlainName(className))
        return std::nullopt;
    std::lock_guard guard(lock);
    // Folders are tried in order, so a module in an earlier folder shadows one of the same name in
    // a later folder.
    for (const fs::path& folder : folders) {
        fs::path candidate = folder / (className + ".so");
        // The error_code overload turns an unreadable folder into "not here" instead of an
        // exception.
        std::error_code ec;
        if (fs::is_regular_file(candidate, ec))
            return candidate;
    }
    return std::nullopt;
}

void ModuleLoader::load(const std::string& className)
{
    auto file = find(className);
    if (!file)
        throw HostError("no object named \"" + className + "\" (no module " + className + ".so in the module folders)");
    {
        std::lock_guard guard(lock);
        if (loaded.count(*file))
            return;
    }
    // RTLD_NOW resolves every symbol at load time, so a symbol the module needs but cannot find
    // fails here with dlerror's text and not at its first call.
    void* handle = dlopen(file->c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* why = dlerror();
        throw HostError("cannot load " + file->string() + ": " + (why != nullptr ? why : "unknown error"));
    }
    {
        std::lock_guard guard(lock);
        // The file is recorded before its entry point runs. If the entry point fails, or the
        // module has none, the file still counts as loaded.
        loaded[*file] = handle;
    }
    if (void* entry = dlsym(handle, "ext_main")) {
        Runtime::guarded("module entry point", [&] { reinterpret_cast<void (*)(void*)>(entry)(nullptr); });
        return;
    }
    if (void* entry = dlsym(handle, "main")) {
        Runtime::guarded("module entry point", [&] { reinterpret_cast<int (*)()>(entry)(); });
        return;
    }
    throw HostError(file->string() + " has no entry point (ext_main or main)");
}

} // namespace maxhost
