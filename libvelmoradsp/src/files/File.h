#pragma once

#include "common/String.h"
#include "common/StringArray.h"

#include <cstdint>

namespace kvx {

// The places where the player finds and keeps its data.
enum class SpecialLocation : int {
    WorkingDirectory = 0,
    UserHomeDirectory = 1,
    UserDocumentsDirectory = 2,
    UserDesktopDirectory = 3,
    UserMusicDirectory = 4,
    UserMoviesDirectory = 5,
    UserPicturesDirectory = 6,
    UserDownloadsDirectory = 7,
    ApplicationCacheDirectory = 8,
    GlobalApplicationsDirectory = 9,
    ExecutableFile = 10,
    HostApplicationFile = 11,
    MakerApplicationSupportDirectory = 12,
    MakerDocumentsDirectory = 13,
    ProductDocumentsDirectory = 14,
    TresselDocumentsDirectory = 15,
    PresetsDirectory = 16,
    SofaDirectory = 17,
    OtherProductDocumentsDirectory = 18,
    PartnerDocumentsDirectory = 19,
    SystemDirectory = 20,
    GlobalApplicationsDirectoryX86 = 21,
};

// What a writer does with a file already at its path.
class Overwrite {
public:
    enum Policy : int {
        Refuse = 0,         // an existing file is an error
        MoveOldToTrash = 1, // the existing file goes to the user's Trash
        DeleteOld = 2,      // the existing file is deleted
    };

    constexpr Overwrite(Policy policy) noexcept : value(policy) {}
    // Any other value is refused as a programming error where it is used.
    explicit constexpr Overwrite(int policy) noexcept : value(policy) {}

    constexpr int GetValue() const noexcept { return value; }
    constexpr bool operator==(Overwrite const& other) const noexcept { return value == other.value; }

private:
    int value;
};

// A place in the file system: one absolute path with the platform's separators
// and no trailing separator (except the root), or the empty path for no file at all. It is a
// plain value and never holds anything open. Names that arrive from Max (volume
// paths, quoted or bare names) are turned into paths here too.
class File {
public:
    File() = default;
    File(String const& path);
    File(char const* path);

    static File const& NonExistent();
    // The platform's separator between the components of a path.
    static char const separator;
    static String const& SeparatorString();

    String const& GetFullPathName() const noexcept { return path; }
    bool IsEmpty() const noexcept { return path.IsEmpty(); }

    // Path text; nothing here touches the file system except where the working
    // folder or the home folder is needed.
    static String parseAbsolutePath(String const& text);
    static bool IsAbsolutePath(String const& text);
    String GetFileName() const;
    String GetFileExtension() const;
    bool HasAnExtension() const;
    // Space-separated extensions, with or without their ".", case ignored; an
    // empty argument (or an empty entry) stands for "no extension".
    bool HasFileExtension(String const& extensions) const;
    bool HasOneOfTheseExtensions(StringArray const& extensions) const;
    void AppendExtension(String const& extension);
    String getPathUpToLastSlash() const;
    static String AddTrailingSeparator(String const& text);
    static File Combine(String const& folder, String const& name);
    static File Combine(File const& folder, String const& name);
    // "." and ".." in the relative path are resolved against this path.
    File GetChildFile(String const& relativePath) const;

    // File-system queries; they answer false (or 0) when the system refuses.
    bool Exists() const;
    bool IsDirectory() const;
    bool ExistsAsFile() const;
    uint64_t GetSize() const;
    bool HasWriteAccess() const;
    String GetHumanReadableSize() const;

    // File-system changes.
    bool DeleteFile() const;
    // Moves over an existing destination file without ever losing it: the
    // destination is replaced only once the moved content is complete.
    bool MoveFileTo(File const& destination) const;
    bool CreateDirectory() const;
    bool CreateDirectoryFor() const;
    // Clears the way for writing a new file here, under the policy; every
    // refusal is an exception and leaves the file as it was.
    void OverwriteIfNeeded(Overwrite const& policy) const;
    // The refusals of OverwriteIfNeeded, checked without changing anything.
    void checkOverwrite(Overwrite const& policy) const;
    // Moves the file to the user's Trash; false (and the file kept) when no
    // Trash can take it.
    bool moveToTrash() const;
    // A new empty file of a unique hidden name in this file's folder, for
    // content that replaces this file once complete; the empty file on failure.
    File createTemporaryNextTo() const;

    // Places.
    static File GetUserHomeDirectory();
    static String GetUserHomeDirectoryAsString();
    static File kvx_getExecutableFile();
    static File GetSpecialLocation(SpecialLocation const& location);
    // The file of the same name on this machine for a path stored elsewhere,
    // or the empty file.
    static File TryToRelocate(String const& path);

    // File names from Max.
    static String TranslateAbsolutePathFromMaxMSP(String const& text);
    static File CleanMaxMspFilename(String const& name);
    static File CleanPresetFilenameFromMaxMSP(String const& name);
    static File LoadFilenameFromMaxMsp(String const& name);

    bool operator==(File const& other) const noexcept { return path == other.path; }
    bool operator!=(File const& other) const noexcept { return path != other.path; }
    bool operator<(File const& other) const noexcept { return path < other.path; }

private:
    bool moveInternal(File const& destination) const;
    // Creates this one folder, its parent already there.
    bool createFolder() const;
    static String getWorkingDirectory();
    // The quotes and outer spaces of a name from Max removed.
    static String cleanName(String const& name);
    // Platform operation: the file a cleaned, non-empty name from Max names
    // by itself, before the home folder is tried.
    static File fromMaxName(String const& cleaned);

    String path;
};

} // namespace kvx
