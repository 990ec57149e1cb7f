/*
 * Builds the message texts of the named file failures; each logs with its location and none ends
 * the process.
 */
#include "common/Exceptions.h"

#include "files/File.h"

namespace kvx::exceptions {

NoSuchFile::NoSuchFile(String const& path, SourceLineInfo const& where) noexcept
    : Exception("Could not find file " + path.Quoted('"'), where, true, false)
{
}

UnsupportedFile::UnsupportedFile(String const& path, SourceLineInfo const& where) noexcept
    : Exception("Could not open file " + path.Quoted('"') + ". Unsupported format?", where, true, false)
{
}

// The File overloads take the file's full path name and reuse the path constructors, so both forms
// give the same text.
NoSuchFile::NoSuchFile(File const& file, SourceLineInfo const& where) noexcept
    : NoSuchFile(file.GetFullPathName(), where)
{
}

UnsupportedFile::UnsupportedFile(File const& file, SourceLineInfo const& where) noexcept
    : UnsupportedFile(file.GetFullPathName(), where)
{
}

ErrorWritingFile::ErrorWritingFile(File const& file, SourceLineInfo const& where) noexcept
    : Exception("Error writing file " + file.GetFullPathName().Quoted('"'), where, true, false)
{
}

ErrorReadingFile::ErrorReadingFile(String const& path, SourceLineInfo const& where) noexcept
    : Exception("Error reading file " + path.Quoted('"'), where, true, false)
{
}

// kind is placed as given: a path /dev/x of kind "a device" reads Error reading file, the quoted
// path, then (it is a device, not a file).
NotAFile::NotAFile(String const& path, String const& kind, SourceLineInfo const& where) noexcept
    : Exception("Error reading file " + path.Quoted('"') + " (it is " + kind + ", not a file)", where, true, false)
{
}

Unknown::Unknown(SourceLineInfo const& where) noexcept : Exception(String("Unknown exception"), where, true, false) {}

} // namespace kvx::exceptions
