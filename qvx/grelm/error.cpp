/*
 * Builds the message of the library's single exception type in four shapes and throws it from two
 * helpers; each char pointer argument that is null is read as an empty string, so no constructor
 * formats a null pointer.
 */
#include "grelm/error.h"

namespace grelm {

namespace {
char const* const kPrefix = "grelm error: ";
}

error::error(char const* text, int line, char const* file)
    : message(std::string(kPrefix) + "in file " + (file ? file : "") + " " + std::to_string(line) + "\n" +
              (text ? text : ""))
{
}

error::error(char const* text) : message(std::string(kPrefix) + (text ? text : "")) {}

error::error(std::string const& text) : message(kPrefix + text) {}

error::error(char const* id, char const* text)
    : message(std::string(kPrefix) + (text ? text : "")), identifier(id ? id : "")
{
}

void GrelmError(char const* text) { throw error(text); }

void GrelmError(char const* text, int line, char const* file) { throw error(text, line, file); }

} // namespace grelm
