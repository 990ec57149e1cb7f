/*
 * Implements the POSIX side of the file type. It covers path parsing with "~" and "~name"
 * expansion, status queries through stat, deletion, moves, the user's home Trash, home-relative
 * special locations, and names passed from Max. A move first tries rename. When rename fails, it
 * copies into a temporary file beside the destination, deletes the source, and renames the copy
 * into place. Moving to the Trash claims a name by creating its .trashinfo file exclusively before
 * the file goes under files/. The unnamed helpers hold the system calls and retry loops that the
 * members share.
 */
#include "files/File.h"

#include "common/ConsoleLog.h"
#include "common/Date.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace kvx {

namespace {

bool statOf(String const& path, struct stat& status)
{
    // An empty path counts as missing rather than being passed to stat; stat follows symbolic
    // links, so a link reports on its target.
    return path.IsNotEmpty() && ::stat(path.GetCString(), &status) == 0;
}

// The home folder of a named account, or false when there is no such account.
bool homeOfUser(String const& user, String& home)
{
    // sysconf gives -1 when it has no suggestion; 16384 bytes are used then.
    long const suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(suggested > 0 ? static_cast<size_t>(suggested) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    // An error, no such account or a missing home folder each give false, with home left as it
    // was.
    if (getpwnam_r(user.GetCString(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
        entry.pw_dir == nullptr)
        return false;
    home = String(entry.pw_dir);
    return true;
}

// Every byte of a file descriptor's rest into another; false on any failure.
bool copyAll(int from, int to)
{
    // Copies in 1 MiB chunks; a read interrupted by a signal is retried.
    std::vector<char> buffer(1 << 20);
    for (;;) {
        ssize_t const got = ::read(from, buffer.data(), buffer.size());
        if (got == 0)
            return true;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // write may take fewer bytes than asked, so the rest of the chunk is written in a loop; a
        // write of zero bytes counts as failure, so the loop cannot spin.
        for (ssize_t done = 0; done < got;) {
            ssize_t const put = ::write(to, buffer.data() + done, static_cast<size_t>(got - done));
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0)
                return false;
            done += put;
        }
    }
}

// A regular file's content and permissions into an existing empty file, flushed
// to the disk and closed; false when any step fails.
bool copyFileInto(String const& source, String const& destination)
{
    int const from = ::open(source.GetCString(), O_RDONLY | O_CLOEXEC);
    if (from < 0)
        return false;
    struct stat status {};
    int const to = ::open(destination.GetCString(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    // The steps run in order and stop at the first failure: content, then the permission bits
    // (07777 keeps 0644 out of 0100644), then fsync last, so ok holds only once the data is
    // flushed.
    bool ok = to >= 0 && ::fstat(from, &status) == 0 && S_ISREG(status.st_mode) && copyAll(from, to) &&
              ::fchmod(to, status.st_mode & 07777) == 0 && ::fsync(to) == 0;
    ::close(from);
    // A failing close of the destination also fails the copy.
    if (to >= 0 && ::close(to) != 0)
        ok = false;
    return ok;
}

// Freedesktop's Path key: the absolute path with every byte outside the
// unreserved set (and "/") percent-encoded.
String encodeTrashPath(String const& path)
{
    static char const hex[] = "0123456789ABCDEF";
    String encoded;
    for (unsigned long i = 0; i < path.Length(); ++i) {
        auto const c = static_cast<unsigned char>(path[i]);
        if (String::isLetter(static_cast<char>(c)) || String::isDigit(static_cast<char>(c)) ||
            String("/-._~").Contains(static_cast<char>(c))) {
            encoded.Append(static_cast<char>(c));
        } else {
            // Every other byte becomes "%" and two uppercase hex digits: a space gives "%20", and
            // a two-byte UTF-8 letter gives two escapes.
            encoded.Append('%');
            encoded.Append(hex[c >> 4]);
            encoded.Append(hex[c & 0xF]);
        }
    }
    return encoded;
}

bool writeWhole(int fd, String const& text)
{
    unsigned long done = 0;
    while (done < text.Length()) {
        // Same partial-write loop as copyAll: interrupted writes are retried, and a zero-byte
        // write fails.
        ssize_t const put = ::write(fd, text.GetCString() + done, text.Length() - done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        done += static_cast<unsigned long>(put);
    }
    return true;
}

bool makeFolderIfMissing(String const& folder, mode_t mode)
{
    // An existing folder counts as success; an existing plain file with that name gives false.
    return ::mkdir(folder.GetCString(), mode) == 0 || (errno == EEXIST && File(folder).IsDirectory());
}

// The user's home Trash: $XDG_DATA_HOME/Trash, else ~/.local/share/Trash.
String homeTrashFolder()
{
    char const* dataHome = std::getenv("XDG_DATA_HOME");
    // Only an absolute XDG_DATA_HOME is used; a relative or empty one falls back to the home
    // folder.
    if (dataHome != nullptr && dataHome[0] == '/')
        return File(String(dataHome)).GetFullPathName() + "/Trash";
    return File::GetUserHomeDirectoryAsString() + "/.local/share/Trash";
}

// The n-th name tried for a file in the Trash: "a.txt", "a.2.txt", "a.3.txt"...
String trashName(String const& name, int n)
{
    if (n == 1)
        return name;
    File const asFile(String("/") + name);
    // Traced for "a.txt" with n 3: extension ".txt", stem "a", result "a.3.txt"; a name with no
    // extension gives "a.3".
    String const extension = asFile.HasAnExtension() ? asFile.GetFileExtension() : String();
    String const stem = name.SubString(0, name.Length() - extension.Length());
    return stem + "." + String(n) + extension;
}

// Upper bound on the names moveToTrash tries before it gives up.
constexpr int maximumTrashNames = 10000;

// A cleaned name from Max that begins with "/" or "~", or names a Max volume.
bool isAbsoluteOrVolumeName(String const& cleaned)
{
    // A volume name looks like "Disk:/folder", which contains ":/".
    return File::IsAbsolutePath(cleaned) || cleaned.Contains(String(":/"));
}

File fromAbsoluteOrVolumeName(String const& cleaned)
{
    return File::IsAbsolutePath(cleaned) ? File(cleaned) : File(File::TranslateAbsolutePathFromMaxMSP(cleaned));
}

} // namespace

char const File::separator = '/';

String File::parseAbsolutePath(String const& original)
{
    // Empty input gives empty, and so does input made only of spaces, after trimming.
    if (original.IsEmpty())
        return String();
    String text = original;
    text.RemoveLeadingAndTrailingSpaces();
    // Backslash-escaped spaces, as typed in a shell, become plain spaces.
    text.Replace(String("\\ "), String(" "));
    if (text.IsEmpty())
        return text;

    if (text[0] == '~') {
        // "~" or "~/x" uses the current user's home; "~name/x" looks up that account.
        if (text.Length() == 1 || text[1] == '/') {
            text = GetUserHomeDirectoryAsString() + text.SubString(1);
        } else {
            int64_t const slash = text.IndexOfFirstOccurence('/', Case::sensitive);
            unsigned long const nameEnd = slash < 0 ? text.Length() : static_cast<unsigned long>(slash);
            String home;
            // An unknown account returns the text unexpanded, still starting with "~".
            if (!homeOfUser(text.SubString(1, nameEnd), home))
                return text;
            // "~name/music" becomes the account's home + "/music"; "~name" alone gets a trailing
            // slash, which the loop below removes.
            text = home + "/" + (slash < 0 ? String() : text.SubString(nameEnd + 1));
        }
    } else if (text[0] != '/') {
        // A relative path is resolved against the working directory, component by component.
        return File(getWorkingDirectory()).GetChildFile(text).path;
    }
    // Trailing slashes go, but "/" alone stays: "/tmp//" becomes "/tmp".
    while (text.Length() > 1 && text.EndsWith('/'))
        text.RemoveLastCharacter();
    return text;
}

File File::GetChildFile(String const& relativePath) const
{
    // An absolute or "~" path replaces this file's path entirely.
    if (IsAbsolutePath(relativePath))
        return File(relativePath);
    // Resolved one component at a time: "." stays, ".." goes up a level, and
    // repeated separators count as one.
    String current = path;
    StringArray const components = StringArray::SplitString(relativePath, separator, false);
    for (unsigned long i = 0; i < components.Size(); ++i) {
        String const& component = components[i];
        if (component == String("."))
            continue;
        if (component == String("..")) {
            // ".." drops the last component: "/a/b" with "../c" gives "/a/c", while "/a" with ".."
            // gives an empty text that the last line turns into the separator.
            int64_t const slash = current.IndexOfLastOccurence(separator, Case::sensitive);
            if (slash >= 0)
                current = current.SubString(0, static_cast<unsigned long>(slash));
            continue;
        }
        current = AddTrailingSeparator(current) + component;
    }
    return File(current.IsEmpty() ? SeparatorString() : current);
}

bool File::IsAbsolutePath(String const& text)
{
    // A leading "~" counts as absolute here, since parseAbsolutePath expands it.
    return text.IsNotEmpty() && (text[0] == '/' || text[0] == '~');
}

String File::getWorkingDirectory()
{
    std::vector<char> buffer(1024);
    while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        // The buffer doubles from 1024 bytes while getcwd reports ERANGE, and stops past 1 MiB;
        // any other error gives an empty string.
        if (errno != ERANGE || buffer.size() > (1u << 20))
            return String();
        buffer.resize(buffer.size() * 2);
    }
    return String(static_cast<char const*>(buffer.data()));
}

bool File::Exists() const
{
    struct stat status {};
    return statOf(path, status);
}

bool File::IsDirectory() const
{
    struct stat status {};
    return statOf(path, status) && S_ISDIR(status.st_mode);
}

bool File::ExistsAsFile() const
{
    struct stat status {};
    return statOf(path, status) && !S_ISDIR(status.st_mode);
}

uint64_t File::GetSize() const
{
    struct stat status {};
    return statOf(path, status) ? static_cast<uint64_t>(status.st_size) : 0;
}

bool File::HasWriteAccess() const
{
    if (Exists())
        return ::access(path.GetCString(), W_OK) == 0;
    // A path that does not exist yet is writable when its nearest existing ancestor is; the climb
    // stops when the parent is the path itself.
    String const parent = getPathUpToLastSlash();
    if (parent == path)
        return false;
    return File(parent).HasWriteAccess();
}

bool File::DeleteFile() const
{
    // Nothing to delete counts as success; rmdir removes only an empty folder, so a folder with
    // content fails.
    if (path.IsEmpty() || !Exists())
        return true;
    if (IsDirectory())
        return ::rmdir(path.GetCString()) == 0;
    return ::unlink(path.GetCString()) == 0;
}

bool File::MoveFileTo(File const& destination) const
{
    // The same path is a successful no-op, while a missing source fails.
    if (path == destination.path)
        return true;
    if (path.IsEmpty() || !Exists())
        return false;
    // Only an empty folder is cleared out of the way; a file there is replaced
    // by the move itself, once the moved content is complete.
    if (destination.IsDirectory() && !destination.DeleteFile())
        return false;
    return moveInternal(destination);
}

bool File::moveInternal(File const& destination) const
{
    // Within one file system, rename replaces an existing destination file in one step.
    if (::rename(path.GetCString(), destination.path.GetCString()) == 0)
        return true;
    if (!HasWriteAccess())
        return false;
    // Another file system: a complete copy beside the destination, then the
    // source goes, then the copy takes the destination's name in one step.
    File const copy = destination.createTemporaryNextTo();
    if (copy.IsEmpty())
        return false;
    // Either failure removes the temporary copy; the source is still there, since deleting it is
    // the second step.
    if (!copyFileInto(path, copy.path) || !DeleteFile()) {
        copy.DeleteFile();
        return false;
    }
    // The source is gone by now, so a failed final rename leaves the data only in the temporary
    // copy, which the log names.
    if (::rename(copy.path.GetCString(), destination.path.GetCString()) != 0) {
        ConsoleLog::Print("Could not move " + path.Quoted('"') + " to " + destination.path.Quoted('"') +
                          "; its content is kept in " + copy.path.Quoted('"'));
        return false;
    }
    return true;
}

File File::createTemporaryNextTo() const
{
    String const folder = getPathUpToLastSlash();
    // An empty path, or one with no folder part, can have no sibling.
    if (path.IsEmpty() || folder == path)
        return File();
    // Created with the permissions of any new file, the process's mask applied.
    static std::atomic<unsigned> counter{0};
    // The name is hidden by its leading dot and made unique by the process id and a counter shared
    // by all threads: "/d/.f.kvx-4242-7".
    String const stem = AddTrailingSeparator(folder) + "." + GetFileName() + ".kvx-" + String(getpid()) + "-";
    for (int attempt = 0; attempt < 100; ++attempt) {
        String const candidate = stem + String(counter.fetch_add(1));
        // O_EXCL fails rather than open a file that is already there; only EEXIST moves on to the
        // next number, for up to 100 tries.
        int const fd = ::open(candidate.GetCString(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) {
            ::close(fd);
            return File(candidate);
        }
        if (errno != EEXIST)
            return File();
    }
    return File();
}

bool File::createFolder() const
{
    return ::mkdir(path.GetCString(), 0777) == 0;
}

bool File::moveToTrash() const
{
    // A missing file needs no trashing and counts as success.
    if (path.IsEmpty() || !Exists())
        return true;
    String const trash = homeTrashFolder();
    File const trashParent(File(trash).getPathUpToLastSlash());
    if (!trashParent.IsDirectory() && !trashParent.CreateDirectory())
        return false;
    String const files = trash + "/files", info = trash + "/info";
    // The Trash and its files and info folders are made readable only by the owner, 0700; existing
    // folders are accepted.
    if (!makeFolderIfMissing(trash, 0700) || !makeFolderIfMissing(files, 0700) || !makeFolderIfMissing(info, 0700))
        return false;

    // The space in the sortable date becomes "T".
    String const entry = "[Trash Info]\nPath=" + encodeTrashPath(path) +
                         "\nDeletionDate=" + Date().ToSortableString().Replacing(' ', 'T') + "\n";
    String const name = GetFileName();
    for (int n = 1; n <= maximumTrashNames; ++n) {
        String const candidate = trashName(name, n);
        File const infoFile(info + "/" + candidate + ".trashinfo");
        // Claiming the info file first reserves the name against other trashers.
        int const fd = ::open(infoFile.path.GetCString(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            // A taken name moves on to the next candidate; any other open error gives up.
            if (errno == EEXIST)
                continue;
            return false;
        }
        bool const written = writeWhole(fd, entry);
        // A short write or a failing close removes the half-written info file, which frees the
        // name again.
        if (::close(fd) != 0 || !written) {
            infoFile.DeleteFile();
            return false;
        }
        File const target(files + "/" + candidate);
        if (target.Exists()) {
            // A leftover without its info file holds this name.
            infoFile.DeleteFile();
            continue;
        }
        // moveInternal, not MoveFileTo: the target is known to be absent here, and the same
        // rename-or-copy path applies.
        if (!moveInternal(target)) {
            infoFile.DeleteFile();
            return false;
        }
        return true;
    }
    // When every one of the 10000 names is taken, the move gives false.
    return false;
}

String File::GetUserHomeDirectoryAsString()
{
    // HOME is checked first, then "home"; the first that is set, non-empty and not starting with
    // "~" wins.
    for (char const* variable : {"HOME", "home"}) {
        char const* value = std::getenv(variable);
        // A home given as "~..." would name itself.
        if (value != nullptr && value[0] != '\0' && value[0] != '~')
            return parseAbsolutePath(String(value));
    }
    // Without a usable variable, the working directory stands in as home.
    return parseAbsolutePath(getWorkingDirectory());
}

File File::GetUserHomeDirectory()
{
    return File(GetUserHomeDirectoryAsString());
}

File File::kvx_getExecutableFile()
{
    char buffer[4097] = {};
    // readlink does not terminate its text; the zeroed 4097-byte buffer takes at most 4096 bytes,
    // and the returned length marks the end. /proc/self/exe exists on Linux only, and elsewhere
    // the result is an empty File.
    ssize_t const length = ::readlink("/proc/self/exe", buffer, 4096);
    if (length <= 0)
        return File();
    return File(String::FromUTF8(buffer, static_cast<unsigned long>(length)));
}

File File::GetSpecialLocation(SpecialLocation const& location)
{
    struct HomeFolder {
        SpecialLocation location;
        char const* relativePath;
    };
    // Home-relative locations, each given as a path starting with "~/"; the home directory itself
    // is "~/" alone.
    static HomeFolder const homeFolders[] = {
        {SpecialLocation::UserHomeDirectory, ""},
        {SpecialLocation::UserDocumentsDirectory, "Documents"},
        {SpecialLocation::UserDesktopDirectory, "Desktop"},
        {SpecialLocation::UserMusicDirectory, "Music"},
        {SpecialLocation::UserMoviesDirectory, "Movies"},
        {SpecialLocation::UserPicturesDirectory, "Pictures"},
        {SpecialLocation::UserDownloadsDirectory, "Downloads"},
        {SpecialLocation::MakerApplicationSupportDirectory, "Library/Application Support/Velmora"},
        {SpecialLocation::MakerDocumentsDirectory, "Documents/Velmora"},
        {SpecialLocation::ProductDocumentsDirectory, "Documents/Velmora/kelt"},
        {SpecialLocation::TresselDocumentsDirectory, "Documents/Velmora/tressel"},
        {SpecialLocation::PresetsDirectory, "Documents/Velmora/kelt/presets"},
        {SpecialLocation::SofaDirectory, "Documents/Velmora/sofa"},
        {SpecialLocation::OtherProductDocumentsDirectory, "Documents/Velmora/vantrel"},
        {SpecialLocation::PartnerDocumentsDirectory, "Documents/PartnerProduct"},
    };
    for (auto const& folder : homeFolders)
        if (folder.location == location)
            return File(String("~/") + folder.relativePath);

    // Locations that are not in the table are handled here; any other one gives an empty File.
    switch (location) {
    case SpecialLocation::WorkingDirectory:
        return File(getWorkingDirectory());
    case SpecialLocation::ApplicationCacheDirectory: {
        File const executable = kvx_getExecutableFile();
        String name = executable.GetFileName();
        // The cache folder takes the executable's name without its extension and is created on
        // first request; the path is returned even if creation fails.
        name = name.SubString(0, name.Length() - executable.GetFileExtension().Length());
        File const cache(String("~/Library/Caches/") + name);
        if (!cache.IsDirectory())
            cache.CreateDirectory();
        return cache;
    }
    case SpecialLocation::GlobalApplicationsDirectory:
        return File("/usr/share/applications");
    case SpecialLocation::ExecutableFile:
    case SpecialLocation::HostApplicationFile:
        return kvx_getExecutableFile();
    default:
        return File();
    }
}

String File::TranslateAbsolutePathFromMaxMSP(String const& text)
{
    int64_t const colon = text.IndexOfFirstOccurence(':', Case::sensitive);
    // No colon, or a path that already starts with "/", passes through unchanged; "Disk:/a"
    // becomes "/Volumes/Disk/a".
    if (colon < 0 || (text.IsNotEmpty() && text[0] == '/'))
        return text;
    auto const at = static_cast<unsigned long>(colon);
    return "/Volumes/" + text.SubString(0, at) + text.SubString(at + 1);
}

File File::fromMaxName(String const& cleaned)
{
    // Unlike CleanMaxMspFilename, a relative name stays relative here.
    return isAbsoluteOrVolumeName(cleaned) ? fromAbsoluteOrVolumeName(cleaned) : File(cleaned);
}

File File::CleanMaxMspFilename(String const& name)
{
    String const cleaned = cleanName(name);
    if (cleaned.IsEmpty())
        return File();
    if (isAbsoluteOrVolumeName(cleaned))
        return fromAbsoluteOrVolumeName(cleaned);
    // A relative name is placed under the home folder: "x.wav" becomes home + "/x.wav".
    return Combine(GetUserHomeDirectory(), cleaned);
}

File File::CleanPresetFilenameFromMaxMSP(String const& name)
{
    String const cleaned = cleanName(name);
    if (cleaned.IsNotEmpty() && isAbsoluteOrVolumeName(cleaned))
        return fromAbsoluteOrVolumeName(cleaned);
    File const presets = GetSpecialLocation(SpecialLocation::PresetsDirectory);
    // The presets folder is created on demand, and an empty name returns the folder itself.
    if (!presets.IsDirectory())
        presets.CreateDirectory();
    return cleaned.IsEmpty() ? presets : Combine(presets, cleaned);
}

} // namespace kvx
