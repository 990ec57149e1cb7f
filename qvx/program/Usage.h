#pragma once

// The help of the option parser. This build prints the version banner and
// the short help text for every topic.
void usage(char const* program, char const* topic);
