#pragma once

// The cursor of the option parser over one argument vector, handed to every
// option's handler: the current argument, the ways an option takes its value
// (next argument, attached text, optional next argument) and the run
// configuration and parse state that the handlers fill.

#include "program/LeccmdState.h"

struct Globals;

class OptionWalk {
public:
    OptionWalk(int argc, char const* const* argv, Globals& globals, LeccmdState& state, bool informationOnly)
        : argc(argc), argv(argv), globals(globals), state(state), informationOnly(informationOnly)
    {
    }

    char const* arg() const { return argv[index]; }
    // The argument after the current one, or null.
    char const* peek() const { return index + 1 < argc ? argv[index + 1] : nullptr; }
    // The argument two places on, or null.
    char const* peek2() const { return index + 2 < argc ? argv[index + 2] : nullptr; }
    bool nextIsLast() const { return index + 2 == argc; }
    // Consumes and returns the next argument; fails with "leccmd:parametermissing" naming option.
    char const* take(char const* option);
    // The same, also counting a next argument that begins with "-" as missing.
    char const* takeNonOption(char const* option);
    void skip() { ++index; }

    int const argc;
    char const* const* const argv;
    int index = 1;
    Globals& globals;
    LeccmdState& state;
    bool const informationOnly;
    // Set by an option after which the parser returns true at once ("-h", "-psn").
    bool stop = false;
};
