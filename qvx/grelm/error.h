#pragma once

// The one exception type of the template library. Its message always starts
// with "grelm error: "; the identifier is set by the few throwers that give one.

#include <exception>
#include <string>

namespace grelm {

class error : public std::exception {
public:
    // "grelm error: in file <file> <line>\n<text>"
    error(char const* text, int line, char const* file);
    // "grelm error: <text>"
    explicit error(char const* text);
    explicit error(std::string const& text);
    // "grelm error: <text>" with an identifier
    error(char const* id, char const* text);

    ~error() override = default;

    char const* what() const noexcept override { return message.c_str(); }
    virtual char const* getErrId() const noexcept { return identifier.c_str(); }

private:
    std::string message;
    std::string identifier;
};

// The library's throwers: every check that refuses an operation goes through them.
[[noreturn]] void GrelmError(char const* text);
[[noreturn]] void GrelmError(char const* text, int line, char const* file);

// Names of the headers quoted in file-and-line errors (fixed, so that texts
// do not depend on where the sources were built).
inline constexpr char const* kDenseVectorHeader = "grelm_dense_vector";
inline constexpr char const* kCheckCplxHeader = "meta_checkcplx";

} // namespace grelm
