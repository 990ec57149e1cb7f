/*
 * Windows bodies of File: paths stay UTF-8 Strings and become UTF-16 through WideText for each
 * system call, while parsing and joining go to WindowsPath with one shared pair of callbacks for
 * the working folder and home. Special locations come from the shell's folders, the known
 * Downloads folder or a fixed system buffer, and fall back to an empty File. On a missing or empty
 * path, queries answer false or zero, while deleting counts as done.
 */
#include "files/File.h"

#include "WideText.h"
#include "WindowsHeaders.h"
#include "files/WindowsPath.h"

#include <atomic>
#include <cstdlib>
#include <direct.h>
#include <knownfolders.h>
#include <shlobj.h>
#include <shellapi.h>

namespace kvx {

namespace {

WindowsPath::Places const& places()
{
    // Built once on first use; the callbacks run only when WindowsPath calls them, not here.
    static WindowsPath::Places const systemPlaces{[] { return File::GetSpecialLocation(SpecialLocation::WorkingDirectory).GetFullPathName(); },
                                                  [] { return File::GetUserHomeDirectoryAsString(); }};
    return systemPlaces;
}

DWORD attributesOf(String const& path)
{
    return path.IsEmpty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(WideText::FromUTF8(path).c_str());
}

// A shell folder, without asking the system to create it.
File shellFolder(int folder)
{
    wchar_t buffer[MAX_PATH + 1] = {};
    if (!SHGetSpecialFolderPathW(nullptr, buffer, folder, FALSE))
        return File();
    return File(WideText::ToUTF8(buffer));
}

File downloadsFolder()
{
    wchar_t* found = nullptr;
    File result;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Downloads, 0, nullptr, &found)))
        result = File(WideText::ToUTF8(found));
    // Freed whether or not the call succeeded; found stays null when nothing was given, and
    // freeing null does nothing.
    CoTaskMemFree(found);
    return result;
}

// A folder that the system writes into a buffer of 8192 wide characters.
template <typename Call>
File systemFolder(Call call)
{
    constexpr DWORD capacity = 8192;
    std::wstring buffer(capacity, L'\0');
    DWORD const length = call(buffer.data(), capacity);
    // Zero is a failure; a result of at least the capacity means the text did not fit, e.g. a
    // 9000-character path, so a cut-off path is never used.
    if (length == 0 || length >= capacity)
        return File();
    return File(WideText::ToUTF8(buffer.c_str(), length));
}

File inDocuments(char const* relativePath)
{
    File const documents = shellFolder(CSIDL_PERSONAL);
    // Without a Documents folder the result stays empty rather than becoming a relative path.
    return documents.IsEmpty() ? File() : File::Combine(documents, String(relativePath));
}

} // namespace

char const File::separator = '\\';

String File::parseAbsolutePath(String const& text)
{
    return WindowsPath::Parse(text, places());
}

bool File::IsAbsolutePath(String const& text)
{
    return WindowsPath::IsAbsolute(text);
}

File File::GetChildFile(String const& relativePath) const
{
    File child;
    child.path = WindowsPath::Child(path, relativePath, places());
    return child;
}

String File::getWorkingDirectory()
{
    // Asked in the wide form, so that any name comes back as UTF-8; a folder the
    // run time cannot give is the empty path.
    constexpr int capacity = 8192;
    wchar_t buffer[capacity] = {};
    if (_wgetcwd(buffer, capacity) == nullptr)
        return String();
    return WideText::ToUTF8(buffer);
}

String File::GetUserHomeDirectoryAsString()
{
    // The order is HOME, home, HOMEDRIVE with HOMEPATH, then the working folder.
    for (char const* variable : {"HOME", "home"}) {
        char const* value = std::getenv(variable);
        // A home given as "~..." would name itself.
        if (value != nullptr && value[0] != '\0' && value[0] != '~')
            return parseAbsolutePath(String(value));
    }
    char const* drive = std::getenv("HOMEDRIVE");
    char const* folder = std::getenv("HOMEPATH");
    // Both halves are needed: C: and \Users\name join to C:\Users\name; either one alone is
    // ignored.
    if (drive != nullptr && folder != nullptr)
        return parseAbsolutePath(String(drive) + folder);
    return parseAbsolutePath(getWorkingDirectory());
}

File File::GetUserHomeDirectory()
{
    return File(GetUserHomeDirectoryAsString());
}

File File::kvx_getExecutableFile()
{
    return systemFolder([](wchar_t* buffer, DWORD capacity) { return GetModuleFileNameW(nullptr, buffer, capacity); });
}

File File::GetSpecialLocation(SpecialLocation const& location)
{
    switch (location) {
    case SpecialLocation::WorkingDirectory: {
        File working;
        // Parsed with callbacks that give empty text, because places() asks this very case for the
        // working folder and would call back into itself.
        working.path = WindowsPath::Parse(getWorkingDirectory(), {[] { return String(); }, [] { return String(); }});
        return working;
    }
    case SpecialLocation::UserHomeDirectory:
        return shellFolder(CSIDL_PROFILE);
    case SpecialLocation::UserDocumentsDirectory:
        return shellFolder(CSIDL_PERSONAL);
    case SpecialLocation::UserDesktopDirectory:
        return shellFolder(CSIDL_DESKTOP);
    case SpecialLocation::UserMusicDirectory:
        return shellFolder(CSIDL_MYMUSIC);
    case SpecialLocation::UserMoviesDirectory:
        return shellFolder(CSIDL_MYVIDEO);
    case SpecialLocation::UserPicturesDirectory:
        return shellFolder(CSIDL_MYPICTURES);
    case SpecialLocation::UserDownloadsDirectory:
        return downloadsFolder();
    case SpecialLocation::ApplicationCacheDirectory:
        return systemFolder([](wchar_t* buffer, DWORD capacity) { return GetTempPathW(capacity, buffer); });
    case SpecialLocation::GlobalApplicationsDirectory:
        return shellFolder(CSIDL_PROGRAM_FILES);
    case SpecialLocation::MakerDocumentsDirectory:
        return inDocuments("Velmora");
    case SpecialLocation::ProductDocumentsDirectory:
        return inDocuments("Velmora\\kelt");
    case SpecialLocation::TresselDocumentsDirectory:
        return inDocuments("Velmora\\tressel");
    case SpecialLocation::SofaDirectory:
        return inDocuments("Velmora\\sofa");
    case SpecialLocation::OtherProductDocumentsDirectory:
        return inDocuments("Velmora\\vantrel");
    case SpecialLocation::PartnerDocumentsDirectory:
        return inDocuments("PartnerProduct");
    case SpecialLocation::SystemDirectory:
        return systemFolder([](wchar_t* buffer, DWORD capacity) { return GetSystemDirectoryW(buffer, capacity); });
    case SpecialLocation::GlobalApplicationsDirectoryX86:
        return shellFolder(CSIDL_PROGRAM_FILESX86);
    default:
        // The executable, the host, the maker's data and the presets have no
        // place of their own on Windows.
        return File();
    }
}

String File::TranslateAbsolutePathFromMaxMSP(String const& text)
{
    // Max's volume names are a macOS form; Windows names pass as they are.
    return text;
}

File File::fromMaxName(String const& cleaned)
{
    return File(cleaned);
}

File File::CleanMaxMspFilename(String const& name)
{
    String const cleaned = cleanName(name);
    // A name that cleans to nothing gives an empty File.
    return cleaned.IsEmpty() ? File() : File(cleaned);
}

File File::CleanPresetFilenameFromMaxMSP(String const& name)
{
    // No presets folder: a bare name lands in the working folder.
    return File(cleanName(name));
}

bool File::Exists() const
{
    return attributesOf(path) != INVALID_FILE_ATTRIBUTES;
}

bool File::IsDirectory() const
{
    DWORD const attributes = attributesOf(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool File::ExistsAsFile() const
{
    return Exists() && !IsDirectory();
}

uint64_t File::GetSize() const
{
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (path.IsEmpty() || !GetFileAttributesExW(WideText::FromUTF8(path).c_str(), GetFileExInfoStandard, &data))
        return 0;
    // High and low 32-bit halves are joined, e.g. high 1 and low 5 give 4294967301 bytes; an empty
    // path or failed query gives 0, as an empty file does.
    return (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

bool File::HasWriteAccess() const
{
    DWORD const attributes = attributesOf(path);
    // Only the read-only attribute decides, not access rights.
    if (attributes != INVALID_FILE_ATTRIBUTES)
        return (attributes & FILE_ATTRIBUTE_READONLY) == 0;
    // A missing path takes the answer of its nearest existing ancestor: C:\a\b\new.txt with only
    // C:\a present asks C:\a\b, then C:\a; a root that is its own parent answers false.
    String const parent = getPathUpToLastSlash();
    if (parent == path)
        return false;
    return File(parent).HasWriteAccess();
}

bool File::DeleteFile() const
{
    // Nothing to delete counts as deleted.
    if (path.IsEmpty() || !Exists())
        return true;
    std::wstring const wide = WideText::FromUTF8(path);
    // RemoveDirectoryW removes only an empty folder, so a folder with content reports false.
    return IsDirectory() ? RemoveDirectoryW(wide.c_str()) != 0 : DeleteFileW(wide.c_str()) != 0;
}

bool File::MoveFileTo(File const& destination) const
{
    // A move onto itself succeeds before the source is even checked.
    if (path == destination.path)
        return true;
    if (path.IsEmpty() || !Exists())
        return false;
    // Only an empty folder is cleared out of the way; a file there is replaced
    // by the move itself.
    if (destination.IsDirectory() && !destination.DeleteFile())
        return false;
    return moveInternal(destination);
}

bool File::moveInternal(File const& destination) const
{
    // Across volumes the system copies first and removes the source only once
    // the copy is complete.
    return MoveFileExW(WideText::FromUTF8(path).c_str(), WideText::FromUTF8(destination.path).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED | MOVEFILE_WRITE_THROUGH) != 0;
}

File File::createTemporaryNextTo() const
{
    String const folder = getPathUpToLastSlash();
    // An empty path or one with no folder part has nowhere to put the file.
    if (path.IsEmpty() || folder == path)
        return File();
    static std::atomic<unsigned> counter{0};
    // For example, C:\d\song.wav in process 1234 tries C:\d\.song.wav.kvx-1234-0, then the next
    // number from the counter shared by all threads.
    String const stem = AddTrailingSeparator(folder) + "." + GetFileName() + ".kvx-" +
                        String(static_cast<unsigned long>(GetCurrentProcessId())) + "-";
    for (int attempt = 0; attempt < 100; ++attempt) {
        String const candidate = stem + String(counter.fetch_add(1));
        // CREATE_NEW fails when the name is taken, so the name is claimed in one step; the empty
        // file is closed and left for the caller.
        HANDLE const created = CreateFileW(WideText::FromUTF8(candidate).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                           FILE_ATTRIBUTE_NORMAL, nullptr);
        if (created != INVALID_HANDLE_VALUE) {
            CloseHandle(created);
            return File(candidate);
        }
        // Only a taken name is retried; any other error gives up at once, as do 100 taken names.
        if (GetLastError() != ERROR_FILE_EXISTS)
            return File();
    }
    return File();
}

bool File::createFolder() const
{
    String bare = path;
    while (bare.Length() > 1 && bare.EndsWith(separator))
        bare.RemoveLastCharacter();
    return CreateDirectoryW(WideText::FromUTF8(bare).c_str(), nullptr) != 0;
}

bool File::moveToTrash() const
{
    if (path.IsEmpty() || !Exists())
        return true;
    // The shell's list of paths ends with an empty one.
    std::wstring from = WideText::FromUTF8(path);
    // With the NUL that c_str adds, the list ends in the two NULs the shell expects.
    from.push_back(L'\0');
    SHFILEOPSTRUCTW operation{};
    operation.wFunc = FO_DELETE;
    operation.pFrom = from.c_str();
    // FOF_ALLOWUNDO sends the item to the recycle bin; the other flags keep the shell from showing
    // dialogs or progress.
    operation.fFlags = FOF_ALLOWUNDO | FOF_NOCONFIRMATION | FOF_NOERRORUI | FOF_SILENT;
    // Success also needs no aborted step and the path really gone.
    return SHFileOperationW(&operation) == 0 && !operation.fAnyOperationsAborted && !Exists();
}

} // namespace kvx
