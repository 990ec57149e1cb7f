#pragma once

#include "common/Exception.h"

namespace kvx {

class File;

// The library's named failures. Each only fixes how its message is built.
namespace exceptions {

class NoSuchFile : public Exception {
public:
    NoSuchFile(String const& path, SourceLineInfo const& where) noexcept;
    NoSuchFile(File const& file, SourceLineInfo const& where) noexcept;
};

class UnsupportedFile : public Exception {
public:
    UnsupportedFile(String const& path, SourceLineInfo const& where) noexcept;
    UnsupportedFile(File const& file, SourceLineInfo const& where) noexcept;
};

class ErrorReadingFile : public Exception {
public:
    ErrorReadingFile(String const& path, SourceLineInfo const& where) noexcept;
};

// A path that names something other than a file (a named pipe, a device),
// refused when opened for reading; kind says what it is.
class NotAFile : public Exception {
public:
    NotAFile(String const& path, String const& kind, SourceLineInfo const& where) noexcept;
};

class ErrorWritingFile : public Exception {
public:
    ErrorWritingFile(File const& file, SourceLineInfo const& where) noexcept;
};

class Unknown : public Exception {
public:
    explicit Unknown(SourceLineInfo const& where) noexcept;
};

// A failure that the message entry points report as a warning, not as an error.
class ExceptionalWarning : public Exception {
public:
    using Exception::Exception;
};

} // namespace exceptions
} // namespace kvx
