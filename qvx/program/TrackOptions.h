#pragma once

// What the options of the first analysis track share: the track itself and
// the float fields that take a number within a closed range.

#include <span>

class OptionWalk;
struct ParametresAnalyseur;

ParametresAnalyseur& track1(OptionWalk& walk);

// Fails with the range message naming option unless lower <= value <= upper (NaN fails too).
void checkClosed(char const* option, double lower, double upper, double value);

struct RangedTrackField {
    char const* option;
    float ParametresAnalyseur::*field;
    double lower;
    double upper;
};

// Reads the number of the row naming the walk's option with readNumber and stores it before
// checking it, so a refused value is the one the run record shows; other options are ignored.
void setRangedTrackField(OptionWalk& walk, std::span<RangedTrackField const> table,
                         double (*readNumber)(OptionWalk&));
