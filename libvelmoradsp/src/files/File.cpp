/*
 * Path-text and file-system operations of File. Extensions are looked for after the last separator
 * and compared without their dot and in lower case. Folders are made one level at a time, from the
 * nearest folder that exists down. Overwrite policies are checked before anything is removed.
 * Names stored elsewhere or coming from Max are resolved by trying candidate places in turn, each
 * taken only when it exists.
 */
#include "files/File.h"

#include "common/Exceptions.h"
#include "common/StringFormatting.h"
#include "common/URL.h"

namespace kvx {

namespace {

int64_t lastSlash(String const& text)
{
    return text.IndexOfLastOccurence(File::separator, Case::sensitive);
}

bool beginsWith(String const& text, char c)
{
    return text.IsNotEmpty() && text[0] == c;
}

} // namespace

File::File(String const& text) : path(parseAbsolutePath(text)) {}

File::File(char const* text) : File(String(text)) {}

File const& File::NonExistent()
{
    static File const none;
    return none;
}

String const& File::SeparatorString()
{
    static char const characters[] = {separator, '\0'};
    static String const text(characters);
    return text;
}

String File::GetFileName() const
{
    int64_t const slash = lastSlash(path);
    // With no separator the whole path is the name; for "/a/b.wav" the slash is at 2 and the name
    // is "b.wav".
    return slash < 0 ? path : path.SubString(static_cast<unsigned long>(slash) + 1);
}

String File::GetFileExtension() const
{
    int64_t const point = path.IndexOfLastOccurence('.', Case::sensitive);
    // A dot before the last separator belongs to a folder: in "/x.d/file" the dot is at 2 and the
    // slash at 4, so there is no extension.
    if (point < 0 || point < lastSlash(path))
        return String();
    return path.SubString(static_cast<unsigned long>(point));
}

bool File::HasAnExtension() const
{
    // Greater than 0, so that a name whose only dot is its first character, such as ".hidden",
    // counts as having none.
    return GetFileName().IndexOfLastOccurence('.', Case::sensitive) > 0;
}

bool File::HasFileExtension(String const& extensions) const
{
    String extension = GetFileExtension();
    if (extensions.IsEmpty())
        return extension.IsEmpty();
    if (extension.IsNotEmpty())
        extension.RemoveFirstCharacters(1);
    extension.MakeLowerCase();
    StringArray const pieces = StringArray::SplitString(extensions, ' ', true);
    for (unsigned long i = 0; i < pieces.Size(); ++i) {
        String piece = pieces[i];
        // Each entry is compared without its dot and in lower case, so ".WAV" and "wav" both match
        // a path ending ".wav".
        if (beginsWith(piece, '.'))
            piece.RemoveFirstCharacters(1);
        piece.MakeLowerCase();
        if (piece == extension)
            return true;
    }
    return false;
}

bool File::HasOneOfTheseExtensions(StringArray const& extensions) const
{
    for (unsigned long i = 0; i < extensions.Size(); ++i)
        if (HasFileExtension(extensions[i]))
            return true;
    return false;
}

void File::AppendExtension(String const& extension)
{
    if (HasFileExtension(extension))
        return;
    // A trailing dot is dropped first: "take." with "wav" gives "take.wav", not "take..wav".
    if (path.EndsWith('.'))
        path.RemoveLastCharacter();
    if (!beginsWith(extension, '.'))
        path.Append('.');
    path << extension;
}

String File::getPathUpToLastSlash() const
{
    int64_t const slash = lastSlash(path);
    // With no separator the path itself comes back, which CreateDirectory takes as having nowhere
    // higher to go.
    if (slash < 0)
        return path;
    // The parent of a child of the root is the root, not an empty string.
    if (slash == 0)
        return SeparatorString();
    return path.SubString(0, static_cast<unsigned long>(slash));
}

String File::AddTrailingSeparator(String const& text)
{
    return text.EndsWith(separator) ? text : text + SeparatorString();
}

File File::Combine(String const& folder, String const& name)
{
    return File(AddTrailingSeparator(folder) + name);
}

File File::Combine(File const& folder, String const& name)
{
    return Combine(folder.path, name);
}

String File::GetHumanReadableSize() const
{
    return StringFormatting::MakeHumanReadableFileSize(static_cast<double>(GetSize()));
}

bool File::CreateDirectory() const
{
    if (IsDirectory())
        return true;
    String const parent = getPathUpToLastSlash();
    // A path that is its own parent (the root, or a path with no separator) cannot be made, so the
    // recursion throws instead of looping.
    if (parent == path)
        KVX_THROW("Cannot create directory " + path.Quoted('"'));
    if (!File(parent).CreateDirectory())
        return false;
    return createFolder();
}

bool File::CreateDirectoryFor() const
{
    if (IsDirectory())
        return true;
    return File(getPathUpToLastSlash()).CreateDirectory();
}

void File::checkOverwrite(Overwrite const& policy) const
{
    if (!ExistsAsFile()) {
        // A missing path is accepted unless it names a folder; the empty path skips the folder
        // query.
        if (!path.IsEmpty() && IsDirectory())
            KVX_THROW(path.Quoted('"') + " is a folder");
        return;
    }
    switch (policy.GetValue()) {
    case Overwrite::Refuse:
        KVX_THROW("File already exists " + path.Quoted('"'));
    case Overwrite::MoveOldToTrash:
    case Overwrite::DeleteOld:
        return;
    // Reached only by a value outside the three policies, which the int constructor lets through.
    default:
        KVX_THROW(String("bug : unexpected overwrite flag"));
    }
}

void File::OverwriteIfNeeded(Overwrite const& policy) const
{
    checkOverwrite(policy);
    if (!ExistsAsFile())
        return;
    // checkOverwrite has already thrown for Refuse, so only the Trash or deletion remains.
    bool const cleared = policy.GetValue() == Overwrite::MoveOldToTrash ? moveToTrash() : DeleteFile();
    if (!cleared)
        KVX_THROW("Error deleting file " + path.Quoted('"'));
}

File File::TryToRelocate(String const& text)
{
    // A path under a home folder of another user is tried with the part after that user's folder
    // joined to this user's home folder.
    for (char const* homes : {"/Users/", "/home/"}) {
        String const prefix(homes);
        if (text.IndexOfFirstOccurence(prefix, Case::sensitive) != 0)
            continue;
        String const afterUser = text.SubString(prefix.Length()).FromFirstOccurrenceOf('/', false, Case::sensitive);
        if (afterUser.IsNotEmpty()) {
            File const here = Combine(GetUserHomeDirectory(), afterUser);
            if (here.ExistsAsFile())
                return here;
        }
    }
    // A .sofa path that is not a web address is looked for by its file name alone in the SOFA
    // folder.
    if (text.EndsWith(String(".sofa")) && !URL::IsProbablyAWebsiteURL(text)) {
        File const here = Combine(GetSpecialLocation(SpecialLocation::SofaDirectory), File(text).GetFileName());
        if (here.ExistsAsFile())
            return here;
    }
    // An absolute path not found above gives the empty file; only a relative one is tried under
    // the home folder and then the working folder, in that order.
    if (IsAbsolutePath(text))
        return File();
    for (File const& folder : {GetUserHomeDirectory(), File(getWorkingDirectory())}) {
        File const here = Combine(folder, text);
        if (here.ExistsAsFile())
            return here;
    }
    return File();
}

String File::cleanName(String const& name)
{
    String cleaned = name;
    cleaned.Unquote();
    cleaned.RemoveLeadingAndTrailingSpaces();
    return cleaned;
}

File File::LoadFilenameFromMaxMsp(String const& name)
{
    String const cleaned = cleanName(name);
    // A name empty after cleaning gives the empty file, whereas a name found nowhere throws.
    if (cleaned.IsEmpty())
        return File();
    File const direct = fromMaxName(cleaned);
    if (!direct.IsEmpty() && direct.Exists())
        return direct;
    File const inHome = Combine(GetUserHomeDirectory(), name);
    if (inHome.Exists())
        return inHome;
    throw exceptions::NoSuchFile(name, KVX_SOURCE_LOCATION);
}

} // namespace kvx
