// The adaptation values that every filter of the run receives once all
// options are read, and the segmentation output "-avseg".

#include <cstring>
#include <optional>
#include <string>

#include "framework/Globals.h"
#include "program/DecimalText.h"
#include "program/LeccmdErrors.h"
#include "program/OptionHandlers.h"
#include "program/OptionWalk.h"

namespace options {

// Takes the option's value and stores it, unparsed, in one of five optional text fields of the
// walk state chosen by the option name.
void adaptationText(OptionWalk& walk)
{
    char const* const option = walk.arg();
    char const* const value = walk.take(option);
    LeccmdState& s = walk.state;
    // Any option name other than the four compared here falls through to avDet.
    std::optional<std::string>* const target = std::strcmp(option, "-avsfac") == 0    ? &s.avSfac
                                              : std::strcmp(option, "-avalpha") == 0 ? &s.avAlpha
                                              : std::strcmp(option, "-avbeta") == 0  ? &s.avBeta
                                              : std::strcmp(option, "-avrelax") == 0 ? &s.avRelax
                                                                                     : &s.avDet;
    *target = value;
}

void adaptationGamma(OptionWalk& walk)
{
    int const gamma = decimalInt(walk.take("-avgamma"));
    // Only 1 and 2 pass; any other value throws before the state changes.
    if (gamma != 1 && gamma != 2)
        throwRangeD(1, 2, "-avgamma", gamma);
    walk.state.avGamma = gamma;
}

void segmentation(OptionWalk& walk)
{
    Globals& g = walk.globals;
    g.avsegText = walk.take("-avseg");
    g.outputIsData = true;
    // The table defaults apply only when track 0 has no output chosen, so an earlier explicit
    // output choice is left as it is.
    if (!g.analyseur[0].outputChosen) {
        g.outputAmplitudeOnly = false;
        g.outputTemplateMode = false;
        g.outputTable = true;
        g.outputDataType = 'f';
    }
    // A marker kind already set is kept; only zero is replaced by 1.
    if (g.outputMarkerKind == 0)
        g.outputMarkerKind = 1;
}

} // namespace options
