#pragma once

#include "ext_mess.h"

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace maxhost {

// The folders searched for files, and the short identifiers by which the
// host API names folders. Identifiers stay valid for the life of the process.
class SearchPath {
public:
    struct Found {
        short folder;
        std::string name;
        t_fourcc type;
    };

    void setFolders(std::vector<std::filesystem::path> folders);
    std::vector<std::filesystem::path> folders();

    short idFor(const std::filesystem::path& folder);
    std::optional<std::filesystem::path> folderOf(short id);

    // An absolute name is taken as it is; any other is looked for in each
    // folder of the search path and then in its subfolders, in name order.
    std::optional<Found> locate(std::string_view name, const t_fourcc* types, short typeCount);

    // The file's type, from its first bytes when it is a sound file, else from its extension.
    static t_fourcc typeOf(const std::filesystem::path& file);

private:
    std::mutex lock;
    std::vector<std::filesystem::path> searchFolders;
    std::vector<std::filesystem::path> byId; // identifier i + 1 is byId[i]
};

} // namespace maxhost
