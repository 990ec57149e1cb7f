#pragma once

// The version banner that the program prints when asked for its version, at
// the head of its help and at the start of a verbose run.

#include <string>

// Prints the banner through the message output (nothing while quiet).
void show_version();
// The compiler's date and time of this build, "Mmm dd yyyy hh:mm:ss".
char const* get_compile_date_time();
char const* version_show_version();

namespace qvx_internal {

// The first of at most four blank-separated words of a compile date whose
// leading digits read above 2000, or "2007" when none does.
std::string buildYear(char const* compileDate);
// The banner of a build made on compileDate and compileDateTime by builder.
void showVersion(char const* compileDate, char const* compileDateTime, char const* builder);

} // namespace qvx_internal
