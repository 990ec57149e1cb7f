#pragma once

// The failures of the option parser and the parameter check: a
// ParameterError with the place ("leccmd::\n", "checkpar::\n" ...) followed
// by its text, and the frequent texts built from the catalogue.

#include <string>

inline constexpr char kLeccmdPlace[] = "leccmd::\n";
inline constexpr char kCheckparPlace[] = "checkpar::\n";

[[noreturn]] void throwParameter(std::string const& text, char const* place = kLeccmdPlace);
// "%s : %s\n\n" with the text of "leccmd:unknownflag" and the argument.
[[noreturn]] void throwUnknownFlag(char const* argument, char const* place = kLeccmdPlace);
// The text of "leccmd:parametermissing" formatted with the option's name.
[[noreturn]] void throwMissing(char const* option, char const* place = kLeccmdPlace);
// "%s : %s" with the text of "leccmd:parametermissing" and the argument itself.
[[noreturn]] void throwMissingValueOf(char const* argument);
// "leccmd:parameterranged" with the bounds, the option and the value.
[[noreturn]] void throwRangeD(double lower, double upper, char const* option, double value);
// "leccmd:parameterrangef" with the option, the bounds and the value.
[[noreturn]] void throwRangeF(char const* option, double lower, double upper, double value);
// A catalogue text printed as the warning "\n*** WARNING: %s\n".
void warnText(char const* text);
