#pragma once

// The option parser: turns the argument vector of one run into its
// configuration (Globals), and the routines it shares with the option
// families. The configuration keeps pointers into the vector, which must
// outlive it.

#include "framework/SampleFormat.h"

struct Globals;
struct ParametresAnalyseur;

// Fills globals from the vector and derives the settings that follow from
// the options; true when the caller is to stop without processing (usage
// printed, or an information-only call). Failures are thrown.
bool leccmd(int argc, char const* const* argv, Globals* globals, bool informationOnly);
// The pre-scan for "-quiet" and "-logfile", run before leccmd.
void leccmd_initverb(int argc, char const* const* argv);

// Applies a value that is a number or a break-point file to the setting of kind.
void fileornumber(char const* value, char kind, Globals* globals);
bool is_valid_timespec(char const* text);
// The canonical name of a window; an unknown name fails.
char const* checkWindowName(char const* text);
// The sample format of a sound output; kind is not written.
void convertFileFormatString(char const* text, int* kind, SampSizeE* size, SampCodeE* code);
// Distributes an envelope order text a::b over the two analysis tracks.
void parseTrueEnvOrder(ParametresAnalyseur& first, ParametresAnalyseur& second, bool f0Max, char const* value);
char const* version_leccmd();
// The number of processors online, at least 1.
int processorCount();
