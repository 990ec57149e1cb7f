// The search path, path identifiers, file dialogs and sound-file headers.

#include "AiffHeader.h"
#include "Runtime.h"

#include "ext_path.h"
#include "ext_sndfile.h"
#include "ext_sysmem.h"

#include <cstring>

using namespace maxhost;
namespace fs = std::filesystem;

namespace {

// Copies text into a caller's buffer of the given capacity; false when it does not fit.
bool copyOut(const std::string& text, char* out, size_t capacity)
{
    // The text must leave room for its terminator: five characters need a capacity of at least
    // six.
    if (out == nullptr || text.size() >= capacity)
        return false;
    std::memcpy(out, text.c_str(), text.size() + 1);
    return true;
}

std::optional<fs::path> fileIn(short path, const char* file)
{
    // An unknown path id gives nullopt. A null or empty file name gives the folder itself.
    auto folder = Runtime::get().searchPath.folderOf(path);
    if (!folder)
        return std::nullopt;
    if (file == nullptr || *file == '\0')
        return *folder;
    return *folder / file;
}

// A null list or a count of zero or less means no type filter.
std::vector<t_fourcc> typeList(const t_fourcc* types, short count)
{
    if (types == nullptr || count <= 0)
        return {};
    return std::vector<t_fourcc>(types, types + count);
}

// Hands a chosen file back through the dialog's name, folder and type.
short answerDialog(const fs::path& chosen, char* name, short* vol, t_fourcc* type, t_fourcc fallbackType)
{
    // A folder id of 0 counts as failure. The returns follow the dialog convention: 1 for failure,
    // 0 for success.
    short folder = Runtime::get().searchPath.idFor(chosen.parent_path());
    if (folder == 0 || !copyOut(chosen.filename().string(), name, MAX_FILENAME_CHARS))
        return 1;
    if (vol != nullptr)
        *vol = folder;
    if (type != nullptr) {
        std::error_code ec;
        *type = fallbackType != 0 && !fs::exists(chosen, ec) ? fallbackType : SearchPath::typeOf(chosen);
    }
    return 0;
}

} // namespace

extern "C" {

short locatefile_extended(char* name, short* outvol, t_fourcc* outtype, const t_fourcc* filetypelist, short numtypes)
{
    // Cleared first, so any failure leaves the folder at 0.
    if (outvol != nullptr)
        *outvol = 0;
    if (name == nullptr)
        return 1;
    // At most MAX_FILENAME_CHARS are read from name. The found name is then written back into that
    // same buffer.
    auto found = Runtime::get().searchPath.locate(std::string(name, strnlen(name, MAX_FILENAME_CHARS)), filetypelist, numtypes);
    if (!found || !copyOut(found->name, name, MAX_FILENAME_CHARS))
        return 1;
    if (outvol != nullptr)
        *outvol = found->folder;
    if (outtype != nullptr)
        *outtype = found->type;
    return 0;
}

short path_topathname(short path, const char* file, char* name)
{
    auto full = fileIn(path, file);
    std::error_code ec;
    // Unlike path_topotentialname, this requires the file to exist.
    if (!full || !fs::exists(*full, ec))
        return -1;
    return copyOut(full->string(), name, MAX_PATH_CHARS) ? 0 : -1;
}

short path_topotentialname(short path, const char* file, char* name, short)
{
    auto full = fileIn(path, file);
    if (!full)
        return -1;
    return copyOut(full->string(), name, MAX_PATH_CHARS) ? 0 : -1;
}

short path_frompathname(const char* name, short* path, char* filename)
{
    if (name == nullptr || path == nullptr)
        return -1;
    fs::path full(std::string(name, strnlen(name, MAX_PATH_CHARS)));
    std::error_code ec;
    // Only an absolute path whose parent is an existing folder is accepted. That parent is what
    // receives the path id.
    if (!full.is_absolute() || !fs::is_directory(full.parent_path(), ec))
        return -1;
    short id = Runtime::get().searchPath.idFor(full.parent_path());
    if (id == 0 || (filename != nullptr && !copyOut(full.filename().string(), filename, MAX_FILENAME_CHARS)))
        return -1;
    *path = id;
    return 0;
}

short open_dialog(char* name, short* volptr, t_fourcc* typeptr, t_fourcc* types, short ntypes)
{
    DialogRecord record;
    record.kind = DialogRecord::Kind::Open;
    record.types = typeList(types, ntypes);
    auto chosen = Runtime::get().dialogs.next(std::move(record));
    if (!chosen)
        return 1;
    return answerDialog(*chosen, name, volptr, typeptr, 0);
}

short saveasdialog_extended(char* name, short* vol, t_fourcc* type, t_fourcc* typelist, short numtypes)
{
    DialogRecord record;
    record.kind = DialogRecord::Kind::SaveAs;
    record.types = typeList(typelist, numtypes);
    if (name != nullptr)
        record.suggestedName = std::string(name, strnlen(name, MAX_FILENAME_CHARS));
    auto chosen = Runtime::get().dialogs.next(std::move(record));
    if (!chosen)
        return 1;
    return answerDialog(*chosen, name, vol, type, typelist != nullptr && numtypes > 0 ? typelist[0] : 0);
}

// The type argument is unused; the header is read only through AiffHeader::read.
short sndfile_info(const char* filename, short path, t_fourcc, t_sndfileinfo* info)
{
    if (filename == nullptr || info == nullptr)
        return 1;
    auto full = fileIn(path, filename);
    if (!full || !AiffHeader::read(*full, *info))
        return 1;
    return 0;
}

} // extern "C"
