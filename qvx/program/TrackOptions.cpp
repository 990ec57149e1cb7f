/*
 * Implements the helpers of the first-track options. track1 returns analyseur[0], and checkClosed
 * refuses values outside a closed range. setRangedTrackField finds the walk's option in a table,
 * reads its number, stores it as a float and then checks it.
 */
#include "program/TrackOptions.h"

#include <cstring>

#include "framework/Globals.h"
#include "program/LeccmdErrors.h"
#include "program/OptionWalk.h"

ParametresAnalyseur& track1(OptionWalk& walk) { return walk.globals.analyseur[0]; }

void checkClosed(char const* option, double lower, double upper, double value)
{
    if (!(value >= lower && value <= upper))
        throwRangeF(option, lower, upper, value);
}

void setRangedTrackField(OptionWalk& walk, std::span<RangedTrackField const> table,
                         double (*readNumber)(OptionWalk&))
{
    char const* const option = walk.arg();
    for (RangedTrackField const& r : table)
        if (std::strcmp(option, r.option) == 0) {
            double const value = readNumber(walk);
            track1(walk).*r.field = static_cast<float>(value);
            checkClosed(option, r.lower, r.upper, value);
            return;
        }
}
