// Options that name the inputs and choose which part of each is read.

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "framework/Globals.h"
#include "grelm/LangMessages.h"
#include "program/DecimalText.h"
#include "program/LeccmdErrors.h"
#include "program/LeccmdText.h"
#include "program/OptionHandlers.h"
#include "program/OptionWalk.h"
#include "program/leccmd.h"

using namespace leccmd_text;

namespace {

// A lower-case option letter picks input 1, an upper-case one input 0.
int inputOf(OptionWalk const& walk) { return walk.arg()[1] >= 'a' ? 1 : 0; }

// A shift text: ending in "s" seconds ("ms" thousandths), else samples.
void setShift(ParametresCanal& c, char const* text, char const* zeroText)
{
    // "10ms" gives shiftSec 0.01 and shiftSamples 0, while "512" gives 512 samples and 0 s.
    double value = decimalDouble(text);
    if (endsWith(text, "s")) {
        if (endsWith(text, "ms"))
            value *= 0.001;
        c.shiftSec = value;
        c.shiftSamples = 0.0;
    } else {
        c.shiftSamples = value;
        c.shiftSec = 0.0;
    }
    // The fields are written before the zero check; only a non-null zeroText rejects a zero shift,
    // and defaultShift is cleared only when nothing throws.
    if (zeroText && value == 0.0)
        throwParameter(zeroText);
    c.defaultShift = false;
}

void clearShift(ParametresCanal& c)
{
    c.shiftSamples = 0.0;
    c.shiftSec = 0.0;
}

// Takes an attached shift (true) or else the attached type, which must not be empty.
bool attachedShiftOrType(ParametresCanal& c, char const* attached, char const* zeroText, char const* emptyText)
{
    // A number attached to the option is a shift; any other non-empty text is the input type, and
    // empty text throws emptyText.
    if (startsNumber(attached)) {
        setShift(c, attached, zeroText);
        return true;
    }
    if (!*attached)
        throwParameter(emptyText);
    c.type = attached;
    return false;
}

// The attached file name, or the next argument whatever it begins with.
char const* fileArgument(OptionWalk& walk, char const* option)
{
    char const* const attached = walk.arg() + 2;
    // An attached name is used as it stands; otherwise the next argument is taken.
    return *attached ? attached : walk.take(option);
}

// Splits "pattern=v1,v2" into the pattern and its values (appended).
void splitPatternValues(std::string& pattern, std::vector<std::string>& values)
{
    // "a=1,2" leaves pattern "a" and appends "1" and "2"; "a=1," appends only "1", "a=" appends
    // nothing, and "a=,1" appends "" and "1".
    std::size_t const eq = pattern.find('=');
    if (eq == std::string::npos)
        return;
    std::string const list = pattern.substr(eq + 1);
    pattern.erase(eq);
    std::size_t start = 0;
    while (start < list.size()) {
        std::size_t const comma = list.find(',', start);
        if (comma == std::string::npos) {
            values.push_back(list.substr(start));
            break;
        }
        values.push_back(list.substr(start, comma - start));
        start = comma + 1;
    }
}

} // namespace

namespace options {

void inputFileS(OptionWalk& walk) { walk.globals.canal[0].fileName = fileArgument(walk, "-S"); }

void inputFile2(OptionWalk& walk)
{
    walk.globals.canal[1].fileName = fileArgument(walk, "-s");
    // Naming a second file always marks the second input as present.
    walk.globals.secondInput = 1;
}

void inputTypeI(OptionWalk& walk)
{
    ParametresCanal& c = walk.globals.canal[0];
    char const* const attached = walk.arg() + 2;
    char const* const zero = LookupMessage("leccmd:zshift1");
    if (attachedShiftOrType(c, attached, zero, LookupMessage("leccmd:shift1")))
        return;
    if (c.type == "num" || c.type == "mem") {
        char const* const next = walk.peek();
        // For input 0 a shift after "num" or "mem" must consist only of digits, points, exponent
        // letters and signs.
        if (next && onlyOf(next, "0123456789.eE-+")) {
            setShift(c, next, zero);
            walk.skip();
        }
        if (c.type == "mem")
            c.fileName = "-";
        return;
    }
    char const* const data = walk.peek();
    // Other types need a data argument that does not start with '+' or '-'.
    if (!data || data[0] == '+' || data[0] == '-')
        throwParameter(LookupMessage("leccmd:shift1"));
    c.typeData = data;
    walk.skip();
    char const* const shift = walk.peek();
    // A shift after the data must be all digits and is taken as samples with no zero check;
    // otherwise both shifts are cleared and defaultShift is kept.
    if (shift && *shift && onlyOf(shift, "0123456789")) {
        c.shiftSamples = decimalDouble(shift);
        c.shiftSec = 0.0;
        c.defaultShift = false;
        walk.skip();
    } else {
        clearShift(c);
    }
}

void inputType2(OptionWalk& walk)
{
    Globals& g = walk.globals;
    ParametresCanal& c = g.canal[1];
    char const* const attached = walk.arg() + 2;
    char const* const zero = LookupMessage("leccmd:zshift2");
    if (attachedShiftOrType(c, attached, zero, LookupMessage("leccmd:shift2")))
        return;
    if (c.type == "num" || c.type == "mem") {
        char const* const next = walk.peek();
        // For input 2 any next argument not starting with '-' is taken as the shift and checked
        // for zero.
        if (next && next[0] != '-') {
            setShift(c, next, zero);
            walk.skip();
        }
        if (c.type == "mem") {
            c.fileName = "-";
            g.secondInput = 1;
        }
        return;
    }
    char const* const data = walk.peek();
    if (!data || data[0] == '+' || data[0] == '-')
        throwParameter(LookupMessage("leccmd:shift2"));
    c.typeData = data;
    // Unlike input 0, defaultShift is cleared as soon as a data argument is given, and a following
    // shift may carry a seconds suffix.
    c.defaultShift = false;
    walk.skip();
    char const* const shift = walk.peek();
    if (shift && isDigit(shift[0])) {
        setShift(c, shift, nullptr);
        walk.skip();
    } else {
        clearShift(c);
    }
}

void beginEnd(OptionWalk& walk)
{
    char const* const a = walk.arg();
    char const* const time = a + 2;
    if (!is_valid_timespec(time))
        throwUnknownFlag(a);
    if (!*time)
        throwMissingValueOf(a);
    // Lower-case 'b' and 'e' set input 1; 'B' and 'b' set the beginning and the others the end.
    ParametresCanal& c = walk.globals.canal[a[1] == 'b' || a[1] == 'e' ? 1 : 0];
    bool const begin = a[1] == 'B' || a[1] == 'b';
    // Text with a point or an "s" is seconds, so "1.5" sets beginSec to 1.5, while "1000" sets a
    // 64-bit sample count of 1000.
    if (std::strpbrk(time, ".s"))
        (begin ? c.beginSec : c.endSec) = decimalDouble(time);
    else
        (begin ? c.beginSamples : c.endSamples) = decimalInt64(time);
}

void channelC(OptionWalk& walk)
{
    Globals& g = walk.globals;
    ParametresCanal& c = g.canal[0];
    char const* number = walk.arg() + 2;
    bool const keep = *number == 'k';
    if (keep)
        ++number;
    // The number must start with 1 to 9, so "0" is rejected while "10" is read as index 9.
    if (*number < '1' || *number > '9')
        MessageDie("\n*** ERROR: %s\n", LookupMessage("leccmd:Cflagwithoutnumber"));
    int const index = decimalInt(number) - 1;
    c.channelIndex = index;
    c.channelChosen = true;
    c.channelKeep = keep;
    // With "k" the zero-based index goes to the first output as the channel to keep; otherwise it
    // becomes the global channel selection.
    if (keep) {
        g.outputParams[0].channelIndexKeep = index;
    } else {
        g.selectedChannel = index;
        g.channelSelected = true;
    }
}

void channel2(OptionWalk& walk)
{
    ParametresCanal& c = walk.globals.canal[1];
    char const* const number = walk.arg() + 2;
    if (*number < '1' || *number > '9')
        MessageDie("\n*** ERROR: %s\n", LookupMessage("leccmd:cflagwithoutnumber"));
    c.channelIndex = decimalInt(number) - 1;
    c.channelKeep = false;
    c.channelChosen = true;
}

void isdata(OptionWalk& walk)
{
    char const* const next = walk.peek();
    // Only the first character of the next argument is checked: 'S' marks input 0 as data and 's'
    // input 1.
    if (!next || (next[0] != 'S' && next[0] != 's'))
        throwParameter(LookupMessage("leccmd:isdataerror"));
    walk.globals.inputIsData[next[0] == 'S' ? 0 : 1] = true;
    walk.skip();
}

void memfft(OptionWalk& walk) { walk.globals.memoryAnalysisMode = 2; }
void memfullfft(OptionWalk& walk) { walk.globals.memoryAnalysisMode = 1; }

void memana(OptionWalk& walk)
{
    walk.globals.memoryAnalysisMode = 3;
    walk.globals.inputIsData[0] = true;
}

void numC(OptionWalk& walk)
{
    int const count = decimalInt(walk.take("-numC"));
    // A negative count would size the run's per-channel vectors negatively.
    if (count < 0)
        throwRangeD(0, std::numeric_limits<double>::infinity(), "-numC", count);
    walk.globals.channels = count;
}

void mixlist(OptionWalk& walk)
{
    char const* const lists = walk.take("-mixlist");
    // The first comma splits the lists: "a,b,c" gives "a" to input 0 and "b,c" to input 1.
    char const* const comma = std::strchr(lists, ',');
    if (!comma) {
        walk.globals.canal[0].mixList = lists;
        return;
    }
    walk.globals.canal[0].mixList.assign(lists, comma);
    walk.globals.canal[1].mixList = comma + 1;
}

void filepat(OptionWalk& walk)
{
    std::string const value = walk.take("-filepat");
    ParametresCanal* c = walk.globals.canal;
    c[0].filePattern = value;
    // Without "::" the whole value is input 0's pattern and input 1's is cleared.
    c[1].filePattern.clear();
    std::size_t const split = value.find("::");
    if (split != std::string::npos) {
        c[1].filePattern = value.substr(split + 2);
        if (split != 0)
            c[0].filePattern = value.substr(0, split);
    }
    // The "=v1,v2" values are split after the per-input split, so each input's values go to its
    // own list.
    for (int k = 0; k < 2; ++k)
        splitPatternValues(c[k].filePattern, c[k].filePatternValues);
}

void ofilepat(OptionWalk& walk)
{
    ParametresOcanalSon& out = walk.globals.outputParams[0];
    out.outputFilePattern = walk.take("-ofilepat");
    splitPatternValues(out.outputFilePattern, out.outputFilePatternValues);
}

void syncPc(OptionWalk& walk)
{
    bool const on = decimalInt(walk.takeNonOption("-sync_pc")) != 0;
    for (ParametresCanal& c : walk.globals.canal)
        c.phaseSyncChannels = on;
}

void parover(OptionWalk& walk)
{
    int const overlap = decimalInt(walk.take("-parover"));
    for (ParametresCanal& c : walk.globals.canal)
        c.parallelOverlap = overlap;
    // The overlap must lie from 1 to 128.
    if (overlap < 1 || overlap > 128)
        throwRangeD(1, 128, "-parover", overlap);
}

void noUFlag(OptionWalk& walk)
{
    // Only the bare option is accepted; any attached text is an unknown flag.
    if (walk.arg()[2])
        throwUnknownFlag(walk.arg());
    walk.globals.canal[inputOf(walk)].uFlag = false;
}

void rate(OptionWalk& walk)
{
    char const* const a = walk.arg();
    int const k = inputOf(walk);
    char const* const option = k == 0 ? "-R" : "-r";
    // The rate must start with a digit from 1 to 9, so "0.5" is reported as missing rather than
    // parsed; values below 1 are out of range.
    if (a[2] < '1' || a[2] > '9')
        throwMissing(option);
    double const value = decimalDouble(a + 2);
    walk.globals.canal[k].rParam = value;
    walk.globals.rParamGiven[k] = true;
    if (value < 1)
        throwRangeD(1, std::numeric_limits<double>::infinity(), option, value);
}

void tParam(OptionWalk& walk)
{
    char const* const a = walk.arg();
    if (!onlyOf(a + 2, "0123456789."))
        throwUnknownFlag(a);
    // An empty attached value keeps the field's current value, and zero becomes 0.1, so "0" gives
    // 0.1; letter 't' sets input 0 and any other letter the first output.
    auto apply = [&](auto& field) {
        if (a[2])
            field = decimalDouble(a + 2);
        if (field == 0)
            field = 0.1;
    };
    if (a[1] == 't')
        apply(walk.globals.canal[0].tParam);
    else
        apply(walk.globals.outputParams[0].tParamT);
}

void dilation(OptionWalk& walk)
{
    // The text after the option letters goes to fileornumber with 'D', and a time modification is
    // then marked for the run.
    fileornumber(walk.arg() + 2, 'D', &walk.globals);
    walk.globals.parametres.timeModification = true;
    walk.state.dilationGiven = true;
}

void dup(OptionWalk& walk)
{
    // The value is consumed before the handler always throws.
    walk.takeNonOption("-dup");
    throwParameter("-dup effect not supported in this version of qvx, need to replace >> stringstream");
}

} // namespace options
