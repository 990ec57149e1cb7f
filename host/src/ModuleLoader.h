#pragma once

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace maxhost {

// Finds an object's module ("<class>.so") in the module folders, loads it
// once and calls its entry point once, as the host does. Modules stay loaded.
class ModuleLoader {
public:
    void setFolders(std::vector<std::filesystem::path> folders);
    std::optional<std::filesystem::path> find(const std::string& className);
    // Throws HostError when no module is found or it cannot be loaded.
    void load(const std::string& className);

private:
    std::mutex lock;
    std::vector<std::filesystem::path> folders;
    std::map<std::filesystem::path, void*> loaded;
};

} // namespace maxhost
