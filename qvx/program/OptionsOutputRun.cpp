// Options that name the output, set the rates, the oversampling and the
// thread limit, and switch the run's reports.

#include <algorithm>
#include <cstring>

#include "framework/Globals.h"
#include "framework/ShowVersion.h"
#include "grelm/LangMessages.h"
#include "program/DecimalText.h"
#include "program/LeccmdErrors.h"
#include "program/LeccmdText.h"
#include "program/OptionHandlers.h"
#include "program/OptionWalk.h"
#include "program/Usage.h"
#include "program/leccmd.h"

using namespace leccmd_text;

namespace {

// The option must be exactly two characters long, so "-Zx" is refused.
void requireWhole(OptionWalk const& walk)
{
    if (walk.arg()[2])
        throwUnknownFlag(walk.arg());
}

// For analysis oversampling 8 the skip is 1.33 × 8 = 10.64; for oversampling 4 it is 5.32, so the
// floor of 6 is used.
double defaultSkip(double anaOversampling) { return std::max(6.0, 1.33 * anaOversampling); }

} // namespace

namespace options {

void outputLast(OptionWalk& walk)
{
    char const* const a = walk.arg();
    // Only the final argument may be the output; an output-like argument anywhere else is an
    // unknown flag.
    if (walk.index != walk.argc - 1)
        throwUnknownFlag(a);
    if (a == Parametres::mcDataFrameMemOutput) {
        walk.globals.parametres.outputFileName = "-";
        walk.globals.dataFrameOutput = true;
        return;
    }
    // The first character is dropped to form the file name.
    walk.globals.parametres.outputFileName = a + 1;
}

void norm(OptionWalk& walk)
{
    ParametresOcanalSon& out = walk.globals.outputParams[0];
    out.normalise = 1;
    out.normaliseLevel = 0.0f;
    char const* const level = walk.peek();
    // A level is consumed only if the next argument consists entirely of digits and dots.
    // Otherwise the level stays 0 and that argument is left for the walk.
    if (level && *level && onlyOf(level, "0123456789.")) {
        out.normaliseLevel = static_cast<float>(decimalDouble(level));
        walk.skip();
    }
}

void nn(OptionWalk& walk)
{
    walk.globals.outputParams[0].normalise = 0;
    warnText(LookupMessage("leccmd:nnFlag"));
}

void inplace(OptionWalk& walk) { walk.globals.outputParams[0].inPlace = 1; }
// Any nonzero integer switches the report on.
void info(OptionWalk& walk) { walk.globals.outputParams[0].info = decimalInt(walk.take("-info")) != 0; }
void meta(OptionWalk& walk) { walk.globals.outputParams[0].meta = decimalInt(walk.take("-meta")) != 0; }
void outputEnv(OptionWalk& walk) { walk.globals.analyseur[0].outputEnvelope = true; }
void outputVuf(OptionWalk& walk) { walk.globals.analyseur[0].outputVuf = true; }

void refuseO(OptionWalk&) { MessageDie("\n*** ERROR: %s\n", LookupMessage("leccmd:nooutfromchannel2")); }

void synthesisZ(OptionWalk& walk)
{
    requireWhole(walk);
    walk.globals.synthesis = 1;
}

void resampleH(OptionWalk& walk)
{
    char const* const a = walk.arg();
    // The text after "-H" must be number text. An empty tail gets its own missing-value error.
    if (!isNumberText(a + 2))
        throwUnknownFlag(a);
    if (!a[2])
        throwMissingValueOf(a);
    Globals& g = walk.globals;
    g.resample = true;
    g.resampleRateGiven = true;
    g.parametres.resampleRate = decimalDouble(a + 2);
}

void resS(OptionWalk& walk) { walk.globals.parametres.resampleSourceRate = decimalDouble(walk.take("-resS")); }
void resM(OptionWalk& walk) { walk.globals.parametres.resampleTargetRate = decimalDouble(walk.take("-resM")); }
void resW(OptionWalk&) { MessageDie("\n*** ERROR: %s\n", LookupMessage("leccmd:reswindow")); }

// a[/b][,c[/d]][,e]: analysis, its start-up value, synthesis, its start-up
// value and the synthesis skip.
void oversamp(OptionWalk& walk)
{
    char const* const value = walk.take("-oversamp");
    Globals::OSControl& os = walk.globals.osControl;
    double const a = decimalDouble(value);
    if (!(a >= 2 && a <= 64.0001))
        throwRangeF("-oversamp", 2, 64, a);
    os.anaOversampling = a;
    double b = a;
    char const* rest = value;
    // Only a "/" before the first "," belongs to the analysis value: "8,4/2"
    // gives the synthesis a start-up value, not the analysis.
    char const* const firstComma = std::strchr(value, ',');
    char const* const slash = std::strchr(value, '/');
    if (slash && (!firstComma || slash < firstComma)) {
        b = decimalDouble(slash + 1);
        if (b > a)
            throwParameter("refuse to set analyzer oversampling for startup larger than standard analyzer oversampling");
        rest = slash + 1;
    }
    os.anaOversamplingStart = b;
    char const* const comma = std::strchr(rest, ',');
    if (!comma) {
        os.synOversampling = a;
        // When no synthesis value is given, synthesis copies the analysis value. Its start-up is
        // (b/a)·a, which equals b; a negative start-up gives a instead.
        os.synOversamplingStart = b >= 0 ? (b / a) * a : a;
        os.synSkip = defaultSkip(a);
        return;
    }
    char const* const after = comma + 1;
    double c = a;
    // An empty synthesis field (",," or ",/") keeps the analysis value.
    if (*after != ',' && *after != '/') {
        c = decimalDouble(after);
        if (!(c >= 1.5 && c <= 64.0001))
            throwRangeF("-oversamp x,minsynt,x", 3, 64, c);
        if (c > a)
            throwParameter("refused to set synthesizer oversampling larger than analyzer oversampling");
    }
    os.synOversampling = c;
    char const* const synSlash = std::strchr(after, '/');
    if (synSlash) {
        double const d = decimalDouble(synSlash + 1);
        if (d > c)
            throwParameter(
                "refuse to set synthesizer oversampling for startup larger than standard  synthesizer oversampling");
        os.synOversamplingStart = d;
    } else {
        // Without its own start-up, synthesis keeps the same ratio to the analysis start-up as the
        // analysis value has, scaled to c.
        os.synOversamplingStart = b >= 0 ? c * (b / a) : c;
    }
    // The skip field is the comma after the synthesis start-up if there is one, otherwise the
    // comma after the synthesis value.
    char const* const skip = std::strchr(synSlash ? synSlash + 1 : after, ',');
    if (!skip) {
        os.synSkip = defaultSkip(a);
        return;
    }
    double const e = decimalDouble(skip + 1);
    if (!(e >= 3 && e <= 64.00001))
        throwRangeF("-oversamp x,syntskip", 3.9, 64, e);
    os.synSkip = e;
}

void mt(OptionWalk& walk)
{
    char const* const limit = walk.peek();
    // A following all-digit argument sets the limit and is consumed. Otherwise the limit is the
    // processor count.
    if (limit && *limit && onlyOf(limit, "0123456789")) {
        walk.globals.parametres.threadLimit = decimalInt(limit);
        walk.skip();
        return;
    }
    walk.globals.parametres.threadLimit = processorCount();
}

void nmt(OptionWalk& walk) { walk.globals.parametres.threadLimit = 1; }

// Read by the pre-scan.
void quiet(OptionWalk&) {}
// The following argument is consumed so that it is not read as an option.
void logfile(OptionWalk& walk) { walk.skip(); }

void verbose(OptionWalk& walk)
{
    char const* const a = walk.arg();
    // Only "-v" and "-vv" are accepted. In an information-only walk they print the version instead
    // of switching verbosity on.
    if (std::strcmp(a, "-v") != 0 && std::strcmp(a, "-vv") != 0)
        throwUnknownFlag(a);
    if (walk.informationOnly)
        show_version();
    else
        walk.globals.verbose = 1;
}

void psn(OptionWalk& walk)
{
    usage(walk.argv[0], "-psn");
    // Stopping the walk after printing usage leaves any remaining options unread.
    walk.stop = true;
}

void xpPipe(OptionWalk&) {}

void nvec(OptionWalk& walk)
{
    // Bit 2 of the value switches paths 0 and 1 off, and bit 1 switches paths 2 and 3 off. For
    // example, 0 keeps all four paths and 3 turns all four off.
    int const n = decimalInt(walk.take("-nvec"));
    bool* paths = walk.globals.vectorPaths;
    paths[0] = paths[1] = (n & 2) == 0;
    paths[2] = paths[3] = (n & 1) == 0;
}

void ramp(OptionWalk& walk) { walk.globals.parametres.ramp = true; }

void discontinuedJ(OptionWalk&) { warnText("-J flag has been discontinued, will use analysis window instead\n"); }

} // namespace options
