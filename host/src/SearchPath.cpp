/*
 * Finds files for the host and names them by a short folder identifier and a four-character type.
 * A relative name is tried in each search folder, then depth first through that folder's
 * subfolders in sorted order. An absolute name is checked only where it points. Folder identifiers
 * are handed out under the lock in first-seen order and are only ever added to, so an identifier
 * keeps its folder. The search itself walks a copy of the folder list, outside the lock.
 */
#include "SearchPath.h"

#include "RegularFile.h"

#include <fcntl.h>

#include <algorithm>
#include <cctype>

namespace maxhost {

namespace fs = std::filesystem;

namespace {

constexpr t_fourcc code(const char (&s)[5])
{
    // Packs four characters into one code, the first in the highest byte: "WAVE" puts W in bits 24
    // to 31 and E in bits 0 to 7.
    return (t_fourcc(t_uint8(s[0])) << 24) | (t_fourcc(t_uint8(s[1])) << 16) | (t_fourcc(t_uint8(s[2])) << 8) | t_uint8(s[3]);
}

struct Extension {
    const char* extension;
    t_fourcc type;
};

const Extension extensionTypes[] = {
    {".wav", code("WAVE")}, {".wave", code("WAVE")}, {".aif", code("AIFF")}, {".aiff", code("AIFF")},
    {".aifc", code("AIFC")}, {".sd2", code("Sd2f")}, {".mp3", code("Mp3 ")}, {".txt", code("TEXT")},
    {".xml", code("TEXT")}, {".json", code("JSON")},
};

// Limits how many levels below each search folder searchIn descends.
constexpr int maxDepth = 16;

bool typeAllowed(t_fourcc type, const t_fourcc* types, short count)
{
    // A null or empty list of types accepts any type.
    if (types == nullptr || count <= 0)
        return true;
    return std::find(types, types + count, type) != types + count;
}

// Anything but a folder: a named pipe or a device is found, and refused with
// its reason when it is opened.
bool isFile(const fs::path& p)
{
    std::error_code ec;
    return fs::exists(p, ec) && !fs::is_directory(p, ec);
}

std::optional<fs::path> searchIn(const fs::path& folder, const fs::path& relative, const t_fourcc* types, short count, int depth)
{
    fs::path candidate = folder / relative;
    // A match at this level wins over any match in a subfolder.
    if (isFile(candidate) && typeAllowed(SearchPath::typeOf(candidate), types, count))
        return candidate;
    if (depth >= maxDepth)
        return std::nullopt;
    std::vector<fs::path> subfolders;
    std::error_code ec;
    // Folders that cannot be read are skipped, and an iteration error ends the listing instead of
    // throwing, so the rest of the tree is still searched.
    for (fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        // Links to folders are not followed, so a link that points back up the tree cannot make
        // the search repeat itself.
        if (it->is_directory(typeError) && !it->is_symlink(typeError))
            subfolders.push_back(it->path());
    }
    // Sorted so that the search order, and so which of several files with the same name is found,
    // does not depend on the filesystem's listing order.
    std::sort(subfolders.begin(), subfolders.end());
    for (const fs::path& sub : subfolders)
        if (auto found = searchIn(sub, relative, types, count, depth + 1))
            return found;
    return std::nullopt;
}

} // namespace

void SearchPath::setFolders(std::vector<fs::path> folders)
{
    for (fs::path& folder : folders)
        folder = fs::absolute(folder).lexically_normal();
    std::lock_guard guard(lock);
    searchFolders = std::move(folders);
}

std::vector<fs::path> SearchPath::folders()
{
    std::lock_guard guard(lock);
    return searchFolders;
}

short SearchPath::idFor(const fs::path& folder)
{
    // Normalised so that "a/./b" and "a/b" share one identifier.
    fs::path normal = folder.lexically_normal();
    std::lock_guard guard(lock);
    auto it = std::find(byId.begin(), byId.end(), normal);
    if (it != byId.end())
        return static_cast<short>(it - byId.begin() + 1);
    // At most 32000 folders fit in a short identifier; past that, 0 is returned, and locate
    // reports the file as not found.
    if (byId.size() >= 32000)
        return 0;
    byId.push_back(normal);
    return static_cast<short>(byId.size());
}

std::optional<fs::path> SearchPath::folderOf(short id)
{
    std::lock_guard guard(lock);
    // Rejects 0, negative values and identifiers not handed out yet.
    if (id < 1 || static_cast<size_t>(id) > byId.size())
        return std::nullopt;
    return byId[static_cast<size_t>(id) - 1];
}

std::optional<SearchPath::Found> SearchPath::locate(std::string_view name, const t_fourcc* types, short typeCount)
{
    if (name.empty())
        return std::nullopt;
    fs::path wanted(name);
    std::optional<fs::path> hit;
    if (wanted.is_absolute()) {
        if (isFile(wanted) && typeAllowed(typeOf(wanted), types, typeCount))
            hit = wanted;
    } else {
        // folders() returns a copy, so the walk holds no lock and setFolders may run meanwhile.
        for (const fs::path& folder : folders()) {
            hit = searchIn(folder, wanted, types, typeCount, 0);
            if (hit)
                break;
        }
    }
    if (!hit)
        return std::nullopt;
    // The identifier is for the folder that holds the file, which may be a subfolder found during
    // the search.
    short id = idFor(hit->parent_path());
    if (id == 0)
        return std::nullopt;
    return Found {id, hit->filename().string(), typeOf(*hit)};
}

t_fourcc SearchPath::typeOf(const fs::path& file)
{
    unsigned char head[12] = {};
    // Reads the first 12 bytes; when fewer come back, the extension decides.
    if (RegularFile(file, O_RDONLY, nullptr).readAt(0, head, sizeof head) == sizeof head) {
        auto at = [&](int offset, const char (&tag)[5]) { return std::equal(tag, tag + 4, head + offset); };
        // The form type is at byte 8: a WAVE form under any of the three container tags counts as
        // WAVE.
        if ((at(0, "RIFF") || at(0, "RF64") || at(0, "BW64")) && at(8, "WAVE"))
            return code("WAVE");
        if (at(0, "FORM") && at(8, "AIFF"))
            return code("AIFF");
        if (at(0, "FORM") && at(8, "AIFC"))
            return code("AIFC");
    }
    std::string extension = file.extension().string();
    // Lower-cased, so ".WAV" and ".wav" match the same entry.
    std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const Extension& e : extensionTypes)
        if (extension == e.extension)
            return e.type;
    return code("????");
}

} // namespace maxhost
