#include "common/Exceptions.h"

namespace kvx::exceptions {

NoSuchFile::NoSuchFile(String const& path, SourceLineInfo const& where) noexcept
    : Exception("Could not find file " + path.Quoted('"'), where, true, false)
{
}

UnsupportedFile::UnsupportedFile(String const& path, SourceLineInfo const& where) noexcept
    : Exception("Could not open file " + path.Quoted('"') + ". Unsupported format?", where, true, false)
{
}

ErrorReadingFile::ErrorReadingFile(String const& path, SourceLineInfo const& where) noexcept
    : Exception("Error reading file " + path.Quoted('"'), where, true, false)
{
}

Unknown::Unknown(SourceLineInfo const& where) noexcept : Exception(String("Unknown exception"), where, true, false) {}

} // namespace kvx::exceptions
