// The attributes of the transformation types (0 to 4) but the envelope's:
// what the run preserves, how it transposes, its remix and its time scale;
// and the buffer~ messages of the types that play one.

#include "AttributeAtoms.h"
#include "AttributeTable.h"
#include "CentsValue.h"

#include <algorithm>
#include <limits>

namespace maxqvx {

namespace {

// Shared by "enable-transpose" and a switch word given to "transpose": sets field and kTranspose,
// marks the realtime state, and sets the transpose attribute's inspector style to "text" when on
// and "enum" when off.
void switchTranspose(t_maxqvx* x, long on)
{
    x->enable_transpose = on;
    setFlags(x, kTranspose, on != 0);
    mark(x->rt->transposeChanged);
    t_atom style;
    atom_setsym(&style, gensym(on ? "text" : "enum"));
    object_attr_attr_setvalueof(x, gensym("transpose"), gensym("style"), 1, &style);
}

t_max_err setEnableTranspose(t_maxqvx* x, void*, long argc, t_atom* argv)
{
    // The switch value from the arguments goes to switchTranspose.
    applySwitch(x, argc, argv, "enable-transpose", switchTranspose);
    return MAX_ERR_NONE;
}

// In the box the value switches transposition on without touching the inspector's style.
void transposeInBox(t_maxqvx* x)
{
    // Unlike switchTranspose, this raises no mark and leaves the style alone.
    x->enable_transpose = 1;
    setFlags(x, kTranspose, true);
}

t_max_err setTranspose(t_maxqvx* x, void*, long argc, t_atom* argv)
{
    // A switch word goes to switchTranspose, a box value to transposeInBox, and the two strings
    // name the attribute in messages.
    setCents(x, argc, argv,
             {&t_maxqvx::transpose, switchTranspose, transposeInBox, "missing argument for transposition", "transpose"});
    return MAX_ERR_NONE;
}

// The three levels, the transient relaxation (negative: none) and the noise
// error level, which the run takes between 0 and 1. A negative level turns
// its part's sign; past 10 times, 20 dB, the output runs away.
constexpr double kMaxRemixLevel = 10;
// Index i limits remix value i. With infinite bounds, the fourth passes any finite relaxation,
// negative meaning none.
constexpr double kRemixLimits[5][2] = {{-kMaxRemixLevel, kMaxRemixLevel},
                                       {-kMaxRemixLevel, kMaxRemixLevel},
                                       {-kMaxRemixLevel, kMaxRemixLevel},
                                       {-std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()},
                                       {0, 1}};

void switchRemix(t_maxqvx* x, long on)
{
    x->enable_remix = on;
    setFlags(x, kRemix, on != 0);
    mark(x->rt->remixChanged);
}

t_max_err setRemix(t_maxqvx* x, void*, long argc, t_atom* argv)
{
    // A switch word is handled first and ends the call; otherwise at least one number must lead.
    if (switchWord(x, argc, argv, switchRemix))
        return MAX_ERR_NONE;
    if (argc < 1 || !isNumber(argv)) {
        object_error(self(x), "invalid argument for remix");
        return MAX_ERR_NONE;
    }
    // Only as many values as are given are written: "remix 2 0.5" sets the sinusoid and noise
    // levels and keeps the other three.
    std::vector<double> const v = leadingNumbers(argc, argv, 5);
    for (size_t i = 0; i < v.size(); ++i)
        x->remix[i] = limit(x, v[i], kRemixLimits[i][0], kRemixLimits[i][1], "remix");
    publishValues(x);
    mark(x->rt->remixChanged);
    // Only values given while initialising, the box's, also switch remixing on; later messages
    // leave the switch as it is.
    if (x->initialising) {
        x->enable_remix = 1;
        setFlags(x, kRemix, true);
    }
    return MAX_ERR_NONE;
}

// A stretch given by a speed is limited with the stretch's messages: the
// stretch is what the run takes.
void setLimitedStretch(t_maxqvx* x, double stretch)
{
    // Stretch and speed both end here, so both are bounded on the stretch.
    maxqvx_set_stretch(x, limit(x, stretch, kMinStretch, kMaxStretch, "stretch"));
}

t_max_err setStretch(t_maxqvx* x, void*, long argc, t_atom* argv)
{
    double v;
    if (numberValue(x, argc, argv, "stretch", v))
        setLimitedStretch(x, v);
    return MAX_ERR_NONE;
}

// A speed of 0 is the slowest, as it is for "play".
t_max_err setSpeed(t_maxqvx* x, void*, long argc, t_atom* argv)
{
    double v;
    if (numberValue(x, argc, argv, "speed", v))
        setLimitedStretch(x, v == 0 ? kMaxStretch : 1.0 / v);
    return MAX_ERR_NONE;
}

t_max_err getStretch(t_maxqvx* x, void*, long* argc, t_atom** argv)
{
    // The stretch row has no field offset; its value comes from the realtime state's atomic.
    return getAtoms(argc, argv, floats({x->rt->stretch.load()}));
}

t_max_err getSpeed(t_maxqvx* x, void*, long* argc, t_atom** argv)
{
    // Speed is read from its own atomic, not computed from the stretch here.
    return getAtoms(argc, argv, floats({x->rt->speed.load()}));
}

void setBuffer(t_maxqvx* x, t_symbol*, long argc, t_atom* argv)
{
    // The buffer~ must be named by a symbol.
    if (isSymbol(argc, argv))
        maxqvx_buffer_set(x, atom_getsym(argv));
    else
        missingOrInvalid(x, "set");
}

// Byte offset of a t_maxqvx field, which fieldOf adds to the object's address.
#define OFFSET(field) calcoffset(t_maxqvx, field)
// Casts any handler to method, so rows can hold functions of differing signatures.
#define M(fn) reinterpret_cast<method>(fn)

// The three preservation switches are flag-backed on/off rows with no mark, so setOnOff writes
// field and bit only. Transmode, mintrans and maxtrans mark transposeChanged and re-make the run
// when changed. Mintrans stays between kMinCents and 0 and maxtrans between 0 and kMaxCents, so
// the range always holds 0.
const AttributeRow transposition[] = {
    {.name = "transients",
     .offset = OFFSET(transients),
     .description = "Preserves transients: attacks keep their sharpness when the sound is transposed or stretched.",
     .label = "Enable Transient Preservation",
     .style = "onoff",
     .order = 100,
     .kind = ValueKind::onOff,
     .flags = kTransients,
     .answer = Answer::onOff},
    {.name = "shapeinv",
     .offset = OFFSET(shapeinv),
     .description = "Preserves the wave form of each period (shape invariance), for voices and other pulsed sounds.",
     .label = "Enable Wave Form Preservation",
     .style = "onoff",
     .order = 101,
     .kind = ValueKind::onOff,
     .flags = kShapeInv,
     .answer = Answer::onOff},
    {.name = "stereopres",
     .offset = OFFSET(stereopres),
     .description = "Preserves the stereo image: the channels' phases are kept together.",
     .label = "Enable Stereo Preservation",
     .style = "onoff",
     .order = 102,
     .kind = ValueKind::onOff,
     .flags = kStereoPres,
     .answer = Answer::onOff},
    {.name = "enable-transpose",
     .offset = OFFSET(enable_transpose),
     .description = "Switches transposition on or off.",
     .label = "Enable Transposition",
     .style = "onoff",
     .order = 200,
     .paint = true,
     .setter = M(setEnableTranspose)},
    {.name = "transpose",
     .type = "float64",
     .offset = OFFSET(transpose),
     .description = "Transposition in cents. Given in the box it also switches transposition on; a switch word "
                    "switches it as \"enable-transpose\" does.",
     .label = "Transposition",
     .order = 201,
     .paint = true,
     .min = kMinCents,
     .max = kMaxCents,
     .clamp = Clamp::limited,
     .setter = M(setTranspose),
     .answer = Answer::valueWhenOn,
     .enabledBy = OFFSET(enable_transpose)},
    {.name = "transmode",
     .type = "symbol",
     .offset = OFFSET(transmode),
     .description = "How the transposition is made: \"time\" resamples the time-scaled sound, \"freq\" shifts the "
                    "spectrum, \"auto\" chooses.",
     .label = "Transposition Mode",
     .style = "enum",
     .enumvals = "time auto freq",
     .order = 202,
     .kind = ValueKind::choice,
     .mark = &RealtimeState::transposeChanged,
     .remake = true,
     .answer = Answer::value},
    {.name = "mintrans",
     .type = "float64",
     .offset = OFFSET(mintrans),
     .description = "Lowest transposition the run is made for, in cents.",
     .label = "Minimum Transposition",
     .order = 203,
     .kind = ValueKind::number,
     .min = kMinCents,
     .max = 0,
     .clamp = Clamp::limited,
     .mark = &RealtimeState::transposeChanged,
     .remake = true,
     .answer = Answer::value},
    {.name = "maxtrans",
     .type = "float64",
     .offset = OFFSET(maxtrans),
     .description = "Highest transposition the run is made for, in cents.",
     .label = "Maximum Transposition",
     .order = 204,
     .kind = ValueKind::number,
     .min = 0,
     .max = kMaxCents,
     .clamp = Clamp::limited,
     .mark = &RealtimeState::transposeChanged,
     .remake = true,
     .answer = Answer::value},
};

// Sinmode has no offset and is kept only as the kAdditive bit: "vocoder" clears it, "additive"
// sets it. Remix's five values are set by setRemix and answered only while enable_remix is
// nonzero.
const AttributeRow remix[] = {
    {.name = "enable-remix",
     .offset = OFFSET(enable_remix),
     .description = "Switches the remix of sinusoids, noise and transients on or off.",
     .label = "Enable Remixing",
     .style = "onoff",
     .order = 400,
     .paint = true,
     .kind = ValueKind::onOff,
     .flags = kRemix,
     .mark = &RealtimeState::remixChanged},
    {.name = "remix",
     .type = "float64",
     .offset = OFFSET(remix),
     .description = "Remix values, from the first: the level of the sinusoids, the level of the noise and the "
                    "amplitude factor of the transients (each -10 to 10, a negative one turns the part's sign), the relaxation of the transients (negative: "
                    "none) and the noise error level (0 to 1). Given in the box they also switch remixing on; a "
                    "switch word switches it as \"enable-remix\" does.",
     .label = "Remixing Parameters",
     .order = 401,
     .count = 5,
     .setter = M(setRemix),
     .answer = Answer::valueWhenOn,
     .enabledBy = OFFSET(enable_remix)},
    {.name = "sinmode",
     .type = "symbol",
     .description = "How the remix makes the sinusoids: \"vocoder\" or \"additive\".",
     .label = "Sinusoids Remix Mode",
     .style = "enum",
     .enumvals = "vocoder additive",
     .order = 402,
     .kind = ValueKind::choice,
     .spoken = "sinusoids remix mode",
     .flags = kAdditive,
     .answer = Answer::value},
};

// Type 0 shows the stretch and hides the speed, type 3 the other way round.
AttributeRow stretchRow(bool shown)
{
    // A hidden row gets order 0 and is invisible; the stretch has no field, only its setter and
    // getter.
    return {.name = "stretch",
            .type = "float64",
            .description = "Time-stretch factor: 2 plays twice as long.",
            .label = "Time-Streching Factor",
            .order = shown ? 1000 : 0,
            .invisible = !shown,
            .min = kMinStretch,
            .max = kMaxStretch,
            .clamp = Clamp::limited,
            .setter = M(setStretch),
            .getter = M(getStretch),
            .answer = Answer::value};
}

AttributeRow speedRow(bool shown)
{
    // No min, max or clamp: the bounds apply to the stretch the speed becomes.
    return {.name = "speed",
            .type = "float64",
            .values = "number, 0 or 0.01 to 100",
            .description = "Speed factor, the inverse of the stretch: 0 plays at the slowest.",
            .label = "Speed Factor",
            .order = shown ? 1000 : 0,
            .invisible = !shown,
            .setter = M(setSpeed),
            .getter = M(getSpeed)};
}

// Both types carry both attributes, so either can be set; only visibility and order differ.
const AttributeRow playTime[] = {stretchRow(true), speedRow(false)};
const AttributeRow playerTime[] = {stretchRow(false), speedRow(true)};

// "notify" takes A_CANT, so only code can send it; "set" takes any arguments and checks them
// itself.
const MessageRow buffer[] = {
    {.name = "notify",
     .fn = M(maxqvx_notify),
     .argType = A_CANT,
     .description = "The buffer~'s notifications, passed on to its reference."},
    {.name = "set", .fn = M(setBuffer), .argType = A_GIMME, .description = "Plays the buffer~ of the given name."},
};

} // namespace

// Each span views a static array and stays valid for the program's life.
std::span<const AttributeRow> transpositionRows()
{
    return transposition;
}

std::span<const AttributeRow> remixRows()
{
    return remix;
}

std::span<const AttributeRow> timeRows(long type)
{
    if (type == kPlay)
        return playTime;
    if (type == kPlayer)
        return playerTime;
    // Other types get no time attributes.
    return {};
}

std::span<const MessageRow> bufferMessages()
{
    return buffer;
}

} // namespace maxqvx
