// Options that add spectral filters, choose the mixer of the two inputs with
// its parameters, and choose the output's amplitude module.

#include <cstring>
#include <string>

#include "framework/Globals.h"
#include "grelm/CodeNames.h"
#include "grelm/LangMessages.h"
#include "program/LeccmdErrors.h"
#include "program/OptionHandlers.h"
#include "program/OptionWalk.h"
#include "program/leccmd.h"

namespace options {

// The text from offset 9 of the argument decides the value: exactly "Max" gives 1, anything else,
// including an empty tail, gives 0. A second letter of 'F' stores it for the first track; any
// other letter stores it for the second.
void combine(OptionWalk& walk)
{
    char const* const a = walk.arg();
    int const byMaximum = std::strcmp(a + 9, "Max") == 0 ? 1 : 0;
    (a[1] == 'F' ? walk.globals.combineMaxTrack1 : walk.globals.combineMaxTrack2) = byMaximum;
}

// The name after the two-character prefix must code into the 0x200 group, or the flag is refused.
// The entry is appended to the track's list before its parameter is checked. A following argument
// is required, and one starting with '-' is refused unless the filter is "fshift", so that filter
// can take a negative value.
void filter(OptionWalk& walk)
{
    char const* const a = walk.arg();
    char const* const name = a + 2;
    if ((chainetocode(name) & 0xf00) != 0x200)
        throwUnknownFlag(a);
    bool const first = a[1] == 'F';
    auto& list = walk.globals.filters[first ? 0 : 1];
    list.emplace_back();
    list.back().name = name;
    char const* const parameter = walk.peek();
    if (!parameter || (parameter[0] == '-' && std::strcmp(name, "fshift") != 0)) {
        // The error message names the first or the second track's filter file, chosen by the same
        // 'F' test.
        if (first)
            MessageDie("\n*** ERROR: %s\n", LookupMessage("leccmd:needfilterfile1"));
        MessageDie("\n*** ERROR: %s\n", LookupMessage("leccmd:needfilterfile2"));
    }
    list.back().parameter = parameter;
    walk.skip();
}

// The name must code into the 0x300 group. The parameter file is optional: no next argument, a
// next argument that is the last one (the output), or one starting with '-' leaves it unset and
// unconsumed.
void mixer(OptionWalk& walk)
{
    Globals& g = walk.globals;
    char const* const name = walk.arg() + 2;
    g.mixerGiven = true;
    g.parametres.mixerName = name;
    g.parametres.mixerType = chainetocode(name);
    std::string text;
    if ((g.parametres.mixerType & 0xf00) != 0x300) {
        CreateMessageString(text, LookupMessage("leccmd:unknow_mixer"), name);
        throwParameter(text);
    }
    char const* const file = walk.peek();
    if (!file || walk.nextIsLast() || file[0] == '-')
        return;
    // Only the cross and add mixers accept a file; a file given to any other mixer is refused. The
    // add mixer's file goes into the first parameter slot.
    if (g.parametres.mixerType == MIX_CROSS) {
        g.parametres.mixerCrossFile = file;
    } else if (g.parametres.mixerType == MIX_ADD) {
        g.parametres.mixParamFile[0] = file;
    } else {
        CreateMessageString(text, LookupMessage("leccmd:mixaddfromfile"), file);
        throwParameter(text);
    }
    g.mixerParamGiven = 1;
    walk.skip();
}

void mixerParameter(OptionWalk& walk)
{
    char const* const a = walk.arg();
    // The text after the two-character prefix and the second letter of the option are both passed
    // on, so the letter selects what fileornumber fills.
    fileornumber(a + 2, a[1], &walk.globals);
}

void amplitudeModule(OptionWalk& walk)
{
    Globals& g = walk.globals;
    char const* const name = walk.arg() + 2;
    g.ampModule = 1;
    g.parametres.ampModuleName = name;
    // Every module needs at least one following argument, even a name this function does not
    // recognise.
    if (!walk.peek())
        throwMissing("-g");
    // Tremolo takes two arguments in order, the waveform and then its parameter; gain takes one
    // number or file; filter takes one parameter. Other names take none and leave
    // ampModuleParamGiven unchanged.
    if (std::strcmp(name, "tremolo") == 0) {
        g.parametres.tremoloWaveform = ampliChaineToType(walk.take("-g"));
        g.ampModuleParamGiven = 1;
        g.parametres.ampModuleParam = walk.take("-g");
    } else if (std::strcmp(name, "gain") == 0) {
        fileornumber(walk.take("-g"), 'g', &g);
    } else if (std::strcmp(name, "filter") == 0) {
        g.ampModuleParamGiven = 1;
        g.parametres.ampModuleParam = walk.take("-g");
    }
}

} // namespace options
