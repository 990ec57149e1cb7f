// The attributes and messages of the transformation types (0 to 4): their
// setters, the getters that are not the host's default, and the answers of
// the "get" messages.

#include "AttributeTable.h"
#include "MaxQvx.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace maxqvx {

namespace {

using Setter = t_max_err (*)(t_maxqvx*, void*, long, t_atom*);
using Getter = t_max_err (*)(t_maxqvx*, void*, long*, t_atom**);

t_object* self(t_maxqvx* x)
{
    return &x->header.z_ob;
}

// Only integer and float atoms count as numbers; a symbol that spells a number does not.
bool isNumber(const t_atom* a)
{
    return atom_gettype(a) == A_LONG || atom_gettype(a) == A_FLOAT;
}

// Reads argv only when argc is positive, so an empty message is reported as not a symbol.
bool isSymbol(long argc, const t_atom* argv)
{
    return argc > 0 && atom_gettype(argv) == A_SYM;
}

void missingOrInvalid(t_maxqvx* x, const char* name)
{
    object_error(self(x), "missing or invalid argument for %s", name);
}

// The first atom as a switch value, or -1 after the message.
long switchValue(t_maxqvx* x, long argc, t_atom* argv, const char* name)
{
    // An empty list gives -1 without reading argv; the caller must treat any negative result as
    // "ignore the message".
    long on = argc > 0 ? maxqvx_get_boolean(argv) : -1;
    if (on < 0)
        missingOrInvalid(x, name);
    return on;
}

// The first atom as a number; false after the message.
bool numberValue(t_maxqvx* x, long argc, t_atom* argv, const char* name, double& value)
{
    if (argc < 1 || !isNumber(argv)) {
        missingOrInvalid(x, name);
        return false;
    }
    value = atom_getfloat(argv);
    return true;
}

// The release store pairs with the acquire exchange in maxqvx_dsp_update, which clears the mark.
// Values published before the mark are therefore visible when the audio thread acts on it, and
// several marks before one block collapse into one push.
void mark(std::atomic<int32_t>& m)
{
    m.store(1, std::memory_order_release);
}

// Asks for at least one atom, so an empty list still yields an array, but argc reports the real
// count, which may be 0. The caller owns the array; the get messages below free it with
// sysmem_freeptr.
t_max_err getAtoms(long* argc, t_atom** argv, const std::vector<t_atom>& atoms)
{
    char alloc = 0;
    if (atom_alloc_array(std::max<long>(static_cast<long>(atoms.size()), 1), argc, argv, &alloc) != MAX_ERR_NONE)
        return MAX_ERR_OUT_OF_MEM;
    std::copy(atoms.begin(), atoms.end(), *argv);
    *argc = static_cast<long>(atoms.size());
    return MAX_ERR_NONE;
}

std::vector<t_atom> floats(std::initializer_list<double> values)
{
    std::vector<t_atom> atoms(values.size());
    size_t i = 0;
    for (double v : values)
        atom_setfloat(&atoms[i++], v);
    return atoms;
}

std::vector<t_atom> symbolAtom(const char* s)
{
    std::vector<t_atom> atoms(1);
    atom_setsym(&atoms[0], gensym(s));
    return atoms;
}

// The position in each table is the value stored in transmode and envmode. The getters index the
// tables with those fields, so the fields must stay within 0 to 2 and 0 to 1.
const char* const transmodeNames[] = {"time", "auto", "freq"};
const char* const envmodeNames[] = {"trueenv", "lpc"};

// Exact, case-sensitive match; -1 when nothing matches, which every caller turns into an error
// message.
long indexOf(const char* const* names, long count, const char* s)
{
    for (long i = 0; i < count; ++i)
        if (std::strcmp(names[i], s) == 0)
            return i;
    return -1;
}

// ---- sizes

t_max_err setChannels(t_maxqvx* x, void*, long argc, t_atom* argv)
{
    // Records the value only, limited to 1 to 256, and is not structural. The run keeps
    // run_channels, fixed when the box was made. For example, 300 posts "too big" and stores 256.
    double v;
    if (numberValue(x, argc, argv, "channels", v))
        x->channels = static_cast<long>(limit(x, std::trunc(v), 1, 256, "channels"));
    return MAX_ERR_NONE;
}

// Only a value that actually changes queues a re-creation, so resending the current window size
// leaves the run in place.
void setStructuralLong(t_maxqvx* x, long& field, long value)
{
    if (field == value)
        return;
    field = value;
    structuralChange(x);
}

t_max_err setWindowSize(t_maxqvx* x, void*, long argc, t_atom* argv)
{
    double v;
    if (numberValue(x, argc, argv, "windowsize", v))
        setStructuralLong(x, x->windowsize, static_cast<long>(limit(x, std::trunc(v), 64, 65536, "window size")));
    return MAX_ERR_NONE;
}

t_max_err setFftOver(t_maxqvx* x, void*, long argc, t_atom* argv)
{
    double v;
    if (!numberValue(x, argc, argv, "fftover", v))
        return MAX_ERR_NONE;
    // Values of 65 or more are taken for an FFT size rather than a factor. After the note the
    // value is still limited: 2048 posts the note, then "too big", and stores 3.
    if (v >= 65)
        object_post(self(x), "note that the FFT size argument has been changed to a frequency oversampling factor = "
                             "log2(FFTsize/windowsize)");
    setStructuralLong(x, x->fftover, static_cast<long>(limit(x, std::trunc(v), 0, 3, "frequency oversampling")));
    return MAX_ERR_NONE;
}

t_max_err setOversamp(t_maxqvx* x, void*, long argc, t_atom* argv)
{
    double v;
    if (!numberValue(x, argc, argv, "oversamp", v))
        return MAX_ERR_NONE;
    // Unlike the integer sizes, oversamp keeps its fraction, so 4.5 is stored as given. Only a
    // changed value re-makes the run.
    v = limit(x, v, 3, 64, "oversamp");
    if (v != x->oversamp) {
        x->oversamp = v;
        structuralChange(x);
    }
    return MAX_ERR_NONE;
}

// ---- switches

template <long Bit, long (t_maxqvx::*Field)>
t_max_err setSwitch(t_maxqvx* x, long argc, t_atom* argv, const char* name)
{
    long on = switchValue(x, argc, argv, name);
    if (on < 0)
        return MAX_ERR_NONE;
    x->*Field = on;
    setFlags(x, Bit, on != 0);
    return MAX_ERR_NONE;
}

t_max_err setTransients(t_maxqvx* x, void*, long argc, t_atom* argv)
{
    long on = switchValue(x, argc, argv, "transients");
    if (on >= 0) {
        x->transients = on;
        // For the cross-synthesis type the transients switch drives the kTranspose bit rather than
        // kTransients. createRun also derives kRemixTransients from transients together with
        // enable_remix.
        setFlags(x, x->type == kCross ? kTranspose : kTransients, on != 0);
    }
    return MAX_ERR_NONE;
}

t_max_err setShapeInv(t_maxqvx* x, void*, long argc, t_atom* argv)
{
    return setSwitch<kShapeInv, &t_maxqvx::shapeinv>(x, argc, argv, "shapeinv");
}

t_max_err setStereoPres(t_maxqvx* x, void*, long argc, t_atom* argv)
{
    return setSwitch<kStereoPres, &t_maxqvx::stereopres>(x, argc, argv, "stereopres");
}

// Marks transposeChanged so that the next block resends the transposition with the new state. It
// also switches the inspector style of "transpose": a text field while on, an enum while off.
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
    long on = switchValue(x, argc, argv, "enable-transpose");
    if (on >= 0)
        switchTranspose(x, on);
    return MAX_ERR_NONE;
}

// A number is clamped to plus or minus 4800 cents, published and marked for the next block. Only
// during box initialisation does it also enable transposition; afterwards it leaves the switch as
// it is. A switch word turns transposition on or off instead.
t_max_err setTranspose(t_maxqvx* x, void*, long argc, t_atom* argv)
{
    if (argc < 1) {
        object_error(self(x), "missing argument for transposition");
        return MAX_ERR_NONE;
    }
    if (isNumber(argv)) {
        x->transpose = std::clamp(atom_getfloat(argv), -4800.0, 4800.0);
        publishValues(x);
        mark(x->rt->transposeChanged);
        if (x->initialising) {
            x->enable_transpose = 1;
            setFlags(x, kTranspose, true);
        }
        return MAX_ERR_NONE;
    }
    long on = maxqvx_get_boolean(argv);
    if (on < 0)
        object_error(self(x), "invalid argument for transpose");
    else
        switchTranspose(x, on);
    return MAX_ERR_NONE;
}

t_max_err setTransMode(t_maxqvx* x, void*, long argc, t_atom* argv)
{
    if (!isSymbol(argc, argv)) {
        missingOrInvalid(x, "transmode");
        return MAX_ERR_NONE;
    }
    const char* s = atom_getsym(argv)->s_name;
    long mode = indexOf(transmodeNames, 3, s);
    if (mode < 0) {
        object_error(self(x), "invalid argument '%s' for transmode", s);
        return MAX_ERR_NONE;
    }
    // A new mode is structural, because createRun passes transmode to the library. The
    // transposition mark lets the new run receive the current transposition again.
    if (mode != x->transmode) {
        x->transmode = mode;
        mark(x->rt->transposeChanged);
        structuralChange(x);
    }
    return MAX_ERR_NONE;
}

// Clamps silently, unlike limit. mintrans -6000 becomes -4800. A change is structural because
// createRun passes maxtrans and the room is sized from mintrans; the mark resends the
// transposition to the new run.
void setTransLimit(t_maxqvx* x, long argc, t_atom* argv, const char* name, double& field, double lo, double hi)
{
    double v;
    if (!numberValue(x, argc, argv, name, v))
        return;
    v = std::clamp(v, lo, hi);
    if (v == field)
        return;
    field = v;
    mark(x->rt->transposeChanged);
    structuralChange(x);
}

t_max_err setMinTrans(t_maxqvx* x, void*, long argc, t_atom* argv)
{
    setTransLimit(x, argc, argv, "mintrans", x->mintrans, -4800, 0);
    return MAX_ERR_NONE;
}

t_max_err setMaxTrans(t_maxqvx* x, void*, long argc, t_atom* argv)
{
    setTransLimit(x, argc, argv, "maxtrans", x->maxtrans, 0, 4800);
    return MAX_ERR_NONE;
}

// ---- envelope

void updateEnvPresBit(t_maxqvx* x)
{
    // kEnvPres follows the OR of envpres and enable_envtrans, because envelope transposition needs
    // envelope preservation in the run. Marking transposition lets maxqvx_dsp_update pick the
    // matching pair of transpose calls.
    setFlags(x, kEnvPres, x->envpres != 0 || x->enable_envtrans != 0);
    mark(x->rt->transposeChanged);
}

t_max_err setEnvPres(t_maxqvx* x, void*, long argc, t_atom* argv)
{
    long on = switchValue(x, argc, argv, "envpres");
    if (on >= 0) {
        x->envpres = on;
        updateEnvPresBit(x);
    }
    return MAX_ERR_NONE;
}

// Reports the same OR as the flag bit, so envpres reads 1 while envtrans is enabled even if
// envpres itself was set to 0.
t_max_err getEnvPres(t_maxqvx* x, void*, long* argc, t_atom** argv)
{
    std::vector<t_atom> atoms(1);
    atom_setlong(&atoms[0], (x->envpres || x->enable_envtrans) ? 1 : 0);
    return getAtoms(argc, argv, atoms);
}

void switchEnvTrans(t_maxqvx* x, long on)
{
    x->enable_envtrans = on;
    updateEnvPresBit(x);
}

t_max_err setEnableEnvTrans(t_maxqvx* x, void*, long argc, t_atom* argv)
{
    long on = switchValue(x, argc, argv, "enable-envtrans");
    if (on >= 0)
        switchEnvTrans(x, on);
    return MAX_ERR_NONE;
}

// Follows setTranspose. A number sets the envelope transposition, and enables it only during box
// initialisation; a switch word turns the feature on or off.
t_max_err setEnvTrans(t_maxqvx* x, void*, long argc, t_atom* argv)
{
    if (argc < 1) {
        object_error(self(x), "missing argument for envtrans");
        return MAX_ERR_NONE;
    }
    if (isNumber(argv)) {
        x->envtrans = std::clamp(atom_getfloat(argv), -4800.0, 4800.0);
        publishValues(x);
        mark(x->rt->transposeChanged);
        if (x->initialising) {
            x->enable_envtrans = 1;
            updateEnvPresBit(x);
        }
        return MAX_ERR_NONE;
    }
    long on = maxqvx_get_boolean(argv);
    if (on < 0)
        object_error(self(x), "invalid argument for envtrans");
    else
        switchEnvTrans(x, on);
    return MAX_ERR_NONE;
}

// kEnvScale covers two bits, which are always set or cleared together here.
void switchEnvScale(t_maxqvx* x, long on)
{
    x->enable_envscale = on;
    setFlags(x, kEnvScale, on != 0);
    mark(x->rt->envscaleChanged);
}

t_max_err setEnableEnvScale(t_maxqvx* x, void*, long argc, t_atom* argv)
{
    long on = switchValue(x, argc, argv, "enable-envscale");
    if (on >= 0)
        switchEnvScale(x, on);
    return MAX_ERR_NONE;
}

// A single switch word given to a list attribute; true when it was one.
bool switchWord(t_maxqvx* x, long argc, t_atom* argv, void (*apply)(t_maxqvx*, long))
{
    if (!isSymbol(argc, argv))
        return false;
    long on = maxqvx_get_boolean(argv);
    if (on < 0)
        return false;
    apply(x, on);
    return true;
}

t_max_err setEnvScale(t_maxqvx* x, void*, long argc, t_atom* argv)
{
    if (switchWord(x, argc, argv, switchEnvScale))
        return MAX_ERR_NONE;
    if (argc < 1 || !isNumber(argv)) {
        object_error(self(x), "invalid argument for envscale");
        return MAX_ERR_NONE;
    }
    // One number sets both factors: "envscale 1.5" gives 1.5 and 1.5. A second atom that is not a
    // number leaves the previous second factor in place.
    x->envscale[0] = atom_getfloat(argv);
    if (argc < 2)
        x->envscale[1] = x->envscale[0];
    else if (isNumber(argv + 1))
        x->envscale[1] = atom_getfloat(argv + 1);
    publishValues(x);
    mark(x->rt->envscaleChanged);
    if (x->initialising) {
        x->enable_envscale = 1;
        setFlags(x, kEnvScale, true);
    }
    return MAX_ERR_NONE;
}

t_max_err getEnvScale(t_maxqvx* x, void*, long* argc, t_atom** argv)
{
    return getAtoms(argc, argv, floats({x->envscale[0], x->envscale[1]}));
}

// Takes source and destination frequency pairs, non-negative and non-decreasing on both axes. When
// the first pair is not the origin, (0, 0) is put in front. "envwarp 1000 1200 4000 3000" gives
// source 0 1000 4000 and destination 0 1200 3000.
t_max_err setEnvWarp(t_maxqvx* x, void*, long argc, t_atom* argv)
{
    if (switchWord(x, argc, argv, switchEnvScale))
        return MAX_ERR_NONE;
    if (argc < 1) {
        object_error(self(x), "invalid argument for envwarp");
        return MAX_ERR_NONE;
    }
    if (argc % 2 != 0) {
        object_error(self(x), "envwarp argument list must have even number of points");
        return MAX_ERR_NONE;
    }
    std::vector<double> src, dst;
    // Two spare slots cover the origin put in front and the half-rate point that may be appended.
    src.reserve(static_cast<size_t>(argc / 2 + 2));
    dst.reserve(static_cast<size_t>(argc / 2 + 2));
    for (long i = 0; i < argc; i += 2) {
        if (!isNumber(argv + i) || !isNumber(argv + i + 1) || atom_getfloat(argv + i) < 0 ||
            atom_getfloat(argv + i + 1) < 0) {
            object_error(self(x), "envwarp argument list must be positive numbers");
            return MAX_ERR_NONE;
        }
        double s = atom_getfloat(argv + i);
        double d = atom_getfloat(argv + i + 1);
        if (i == 0 && (s != 0 || d != 0)) {
            src.push_back(0);
            dst.push_back(0);
        }
        // The check includes the origin that was put in front, so no later point may fall below a
        // previous one on either axis.
        if (!src.empty() && (s < src.back() || d < dst.back())) {
            object_error(self(x), "envwarp argument list must have increasing source frequencies");
            return MAX_ERR_NONE;
        }
        src.push_back(s);
        dst.push_back(d);
    }
    // The half-rate point, once the rate is known; before that the push adds
    // it with the run's own rate.
    if (x->vector_size != 0) {
        // A one-point set is passed through completeAxis to learn the end point it would add at
        // this rate. A count of 2 means one was added, and it is copied onto the lists.
        WarpPointSet last;
        last.count = 1;
        last.src = std::make_unique<double[]>(2);
        last.dst = std::make_unique<double[]>(2);
        last.src[0] = src.back();
        last.dst[0] = dst.back();
        last.completeAxis(x->samplerate);
        if (last.count == 2) {
            src.push_back(last.src[1]);
            dst.push_back(last.dst[1]);
        }
    }
    // The set goes to the real-time side, where pushWarpPoints hands it to the run before the next
    // block. For types 0 to 4 that happens only while envelope scaling is enabled.
    x->rt->envwarp.set(std::move(src), std::move(dst));
    if (x->initialising) {
        x->enable_envscale = 1;
        setFlags(x, kEnvScale, true);
        mark(x->rt->envscaleChanged);
    }
    return MAX_ERR_NONE;
}

t_max_err getEnvWarp(t_maxqvx* x, void*, long* argc, t_atom** argv)
{
    std::vector<double> pairs = x->rt->envwarp.pairs();
    std::vector<t_atom> atoms(pairs.size());
    for (size_t i = 0; i < pairs.size(); ++i)
        atom_setfloat(&atoms[i], pairs[i]);
    return getAtoms(argc, argv, atoms);
}

t_max_err setEnvMode(t_maxqvx* x, void*, long argc, t_atom* argv)
{
    // A non-symbol is ignored without a message.
    if (!isSymbol(argc, argv))
        return MAX_ERR_NONE;
    long mode = indexOf(envmodeNames, 2, atom_getsym(argv)->s_name);
    if (mode < 0) {
        object_error(self(x), "invalid argument for envmode");
        return MAX_ERR_NONE;
    }
    // The source-filter type takes a source mode and an optional filter mode; a single word sets
    // both. Any change there is structural.
    if (x->type == kSourceFilter) {
        long filterMode = mode;
        if (isSymbol(argc - 1, argv + 1)) {
            filterMode = indexOf(envmodeNames, 2, atom_getsym(argv + 1)->s_name);
            if (filterMode < 0) {
                object_error(self(x), "invalid argument for envmode");
                return MAX_ERR_NONE;
            }
        }
        if (mode != x->envmode || filterMode != x->filter_envmode) {
            x->envmode = mode;
            x->filter_envmode = filterMode;
            mark(x->rt->envscaleChanged);
            structuralChange(x);
        }
        return MAX_ERR_NONE;
    }
    // Without envelope preservation, transposition or scaling the mode is only stored: nothing
    // uses it until a run is made. A later enable is structural, so the new run reads it then.
    if (mode == x->envmode)
        return MAX_ERR_NONE;
    x->envmode = mode;
    if (x->envpres || x->enable_envtrans || x->enable_envscale) {
        mark(x->rt->envscaleChanged);
        structuralChange(x);
    }
    return MAX_ERR_NONE;
}

// For the source-filter type the answer is two words, source then filter.
t_max_err getEnvMode(t_maxqvx* x, void*, long* argc, t_atom** argv)
{
    std::vector<t_atom> atoms = symbolAtom(envmodeNames[x->envmode]);
    if (x->type == kSourceFilter)
        atoms.push_back(symbolAtom(envmodeNames[x->filter_envmode])[0]);
    return getAtoms(argc, argv, atoms);
}

t_max_err setMaxFreq(t_maxqvx* x, void*, long argc, t_atom* argv)
{
    // Frequencies are truncated and held at 10 Hz or more, with no upper bound. A change is not
    // structural, because maxqvx_dsp_update resends the value before every block.
    auto value = [](const t_atom* a) { return std::max(10.0, std::trunc(atom_getfloat(a))); };
    if (argc < 1 || !isNumber(argv))
        return MAX_ERR_NONE;
    x->maxfreq = value(argv);
    // One value sets both the source and the filter frequency: "maxfreq 420.7" gives 420 and 420.
    x->filter_maxfreq = argc > 1 && isNumber(argv + 1) ? value(argv + 1) : x->maxfreq;
    publishValues(x);
    return MAX_ERR_NONE;
}

t_max_err getMaxFreq(t_maxqvx* x, void*, long* argc, t_atom** argv)
{
    if (x->type == kSourceFilter)
        return getAtoms(argc, argv, floats({x->maxfreq, x->filter_maxfreq}));
    return getAtoms(argc, argv, floats({x->maxfreq}));
}

t_max_err setLpcOrder(t_maxqvx* x, void*, long argc, t_atom* argv)
{
    // The atom is read as an integer, then held to 0 to 1024 without a message, so 2000 becomes
    // 1024. As with maxfreq, a second number sets the filter order, and otherwise it follows the
    // first.
    auto value = [](const t_atom* a) { return static_cast<t_atom_long>(std::clamp<double>(atom_getlong(a), 0, 1024)); };
    if (argc < 1 || !isNumber(argv))
        return MAX_ERR_NONE;
    x->lpcorder = value(argv);
    x->filter_lpcorder = argc > 1 && isNumber(argv + 1) ? value(argv + 1) : x->lpcorder;
    publishValues(x);
    return MAX_ERR_NONE;
}

t_max_err getLpcOrder(t_maxqvx* x, void*, long* argc, t_atom** argv)
{
    // The source-filter type answers two orders, source then filter; the others answer one.
    std::vector<t_atom> atoms(x->type == kSourceFilter ? 2 : 1);
    atom_setlong(&atoms[0], x->lpcorder);
    if (atoms.size() > 1)
        atom_setlong(&atoms[1], x->filter_lpcorder);
    return getAtoms(argc, argv, atoms);
}

// ---- remix, sinusoids and time

void switchRemix(t_maxqvx* x, long on)
{
    x->enable_remix = on;
    setFlags(x, kRemix, on != 0);
    mark(x->rt->remixChanged);
}

t_max_err setEnableRemix(t_maxqvx* x, void*, long argc, t_atom* argv)
{
    long on = switchValue(x, argc, argv, "enable-remix");
    if (on >= 0)
        switchRemix(x, on);
    return MAX_ERR_NONE;
}

t_max_err setRemix(t_maxqvx* x, void*, long argc, t_atom* argv)
{
    if (switchWord(x, argc, argv, switchRemix))
        return MAX_ERR_NONE;
    if (argc < 1 || !isNumber(argv)) {
        object_error(self(x), "invalid argument for remix");
        return MAX_ERR_NONE;
    }
    // Up to five numbers are read, stopping at the first non-number, and the rest keep their
    // values. "remix 0.5 2" changes only the first two. maxqvx_dsp_update sends items 0, 1 and 4
    // together, and 2 and 3 only when transients are remixed.
    for (long i = 0; i < std::min(argc, 5L) && isNumber(argv + i); ++i)
        x->remix[i] = atom_getfloat(argv + i);
    publishValues(x);
    mark(x->rt->remixChanged);
    if (x->initialising) {
        x->enable_remix = 1;
        setFlags(x, kRemix, true);
    }
    return MAX_ERR_NONE;
}

t_max_err getRemix(t_maxqvx* x, void*, long* argc, t_atom** argv)
{
    const double* r = x->remix;
    return getAtoms(argc, argv, floats({r[0], r[1], r[2], r[3], r[4]}));
}

// The mode lives only in the kAdditive bit of the flag word, so a change re-makes the run and the
// getter reads it back from the flags.
t_max_err setSinMode(t_maxqvx* x, void*, long argc, t_atom* argv)
{
    if (!isSymbol(argc, argv)) {
        missingOrInvalid(x, "sinmode");
        return MAX_ERR_NONE;
    }
    const char* s = atom_getsym(argv)->s_name;
    if (std::strcmp(s, "vocoder") == 0)
        setFlags(x, kAdditive, false);
    else if (std::strcmp(s, "additive") == 0)
        setFlags(x, kAdditive, true);
    else
        object_error(self(x), "invalid argument '%s' for sinusoids remix mode", s);
    return MAX_ERR_NONE;
}

const char* sinModeName(const t_maxqvx* x)
{
    return (x->flags & kAdditive) ? "additive" : "vocoder";
}

t_max_err getSymbolOf(long* argc, t_atom** argv, const char* s)
{
    return getAtoms(argc, argv, symbolAtom(s));
}

t_max_err getTransMode(t_maxqvx* x, void*, long* argc, t_atom** argv)
{
    return getSymbolOf(argc, argv, transmodeNames[x->transmode]);
}

t_max_err getSinMode(t_maxqvx* x, void*, long* argc, t_atom** argv)
{
    return getSymbolOf(argc, argv, sinModeName(x));
}

t_max_err setStretch(t_maxqvx* x, void*, long argc, t_atom* argv)
{
    double v;
    if (numberValue(x, argc, argv, "stretch", v))
        maxqvx_set_stretch(x, v);
    return MAX_ERR_NONE;
}

t_max_err setSpeed(t_maxqvx* x, void*, long argc, t_atom* argv)
{
    double v;
    // A speed is turned into a stretch: 2 gives 0.5. A speed of 0 becomes stretch 100, the largest
    // allowed, instead of dividing by zero. A negative speed gives a negative stretch, which the
    // clamp raises to 0.01.
    if (numberValue(x, argc, argv, "speed", v))
        maxqvx_set_stretch(x, v == 0 ? 100.0 : 1.0 / v);
    return MAX_ERR_NONE;
}

// Reads the clamped value last taken by the run side, not the number that was sent.
t_max_err getStretch(t_maxqvx* x, void*, long* argc, t_atom** argv)
{
    return getAtoms(argc, argv, floats({x->rt->stretch.load()}));
}

t_max_err getSpeed(t_maxqvx* x, void*, long* argc, t_atom** argv)
{
    return getAtoms(argc, argv, floats({x->rt->speed.load()}));
}

// ---- messages

void answerLong(t_maxqvx* x, const char* name, long v)
{
    t_atom a;
    atom_setlong(&a, v);
    answer(x, name, 1, &a);
}

void answerFloats(t_maxqvx* x, const char* name, std::initializer_list<double> values)
{
    std::vector<t_atom> atoms = floats(values);
    answer(x, name, static_cast<long>(atoms.size()), atoms.data());
}

// Answers the attribute value, which can differ from run_channels, the count the running process
// actually uses.
void getChannels(t_maxqvx* x) { answerLong(x, "channels", x->channels); }
void getWindowSizeMessage(t_maxqvx* x) { answerLong(x, "windowsize", x->windowsize); }
void getFftOver(t_maxqvx* x) { answerLong(x, "fftover", x->fftover); }
void getOversamp(t_maxqvx* x) { answerFloats(x, "oversamp", {x->oversamp}); }
// Only marks the request; maxqvx_dsp_update calls qvx_reset at the start of the next block that
// has a run.
void reset(t_maxqvx* x) { mark(x->rt->resetRequested); }
// Answers 0 until a run exists and the vector size is known.
void getLatency(t_maxqvx* x) { answerLong(x, "latency", maxqvx_get_latency(x)); }

void setBuffer(t_maxqvx* x, t_symbol*, long argc, t_atom* argv)
{
    if (isSymbol(argc, argv))
        maxqvx_buffer_set(x, atom_getsym(argv));
    else
        missingOrInvalid(x, "set");
}

void getTransients(t_maxqvx* x) { answerOnOff(x, "transients", x->transients != 0); }
void getShapeInv(t_maxqvx* x) { answerOnOff(x, "shapeinv", x->shapeinv != 0); }
void getStereoPres(t_maxqvx* x) { answerOnOff(x, "stereopres", x->stereopres != 0); }

// While transposition is off the answer is "off", not the stored value.
void getTransposeMessage(t_maxqvx* x)
{
    if (x->enable_transpose)
        answerFloats(x, "transpose", {x->transpose});
    else
        answerSymbol(x, "transpose", "off");
}

void getTransModeMessage(t_maxqvx* x) { answerSymbol(x, "transmode", transmodeNames[x->transmode]); }
void getMinTrans(t_maxqvx* x) { answerFloats(x, "mintrans", {x->mintrans}); }
void getMaxTrans(t_maxqvx* x) { answerFloats(x, "maxtrans", {x->maxtrans}); }
void getEnvPresMessage(t_maxqvx* x) { answerOnOff(x, "envpres", x->envpres || x->enable_envtrans); }

void getEnvTransMessage(t_maxqvx* x)
{
    if (x->enable_envtrans)
        answerFloats(x, "envtrans", {x->envtrans});
    else
        answerSymbol(x, "envtrans", "off");
}

void getEnvScaleMessage(t_maxqvx* x)
{
    if (x->enable_envscale)
        answerFloats(x, "envscale", {x->envscale[0], x->envscale[1]});
    else
        answerSymbol(x, "envscale", "off");
}

// Passes the attribute getter an empty array so that getAtoms allocates one. The array is freed
// once the answer has left the outlet.
void getEnvModeMessage(t_maxqvx* x)
{
    long argc = 0;
    t_atom* argv = nullptr;
    getEnvMode(x, nullptr, &argc, &argv);
    answer(x, "envmode", argc, argv);
    sysmem_freeptr(argv);
}

void getMaxFreqMessage(t_maxqvx* x)
{
    if (x->type == kSourceFilter)
        answerFloats(x, "maxfreq", {x->maxfreq, x->filter_maxfreq});
    else
        answerFloats(x, "maxfreq", {x->maxfreq});
}

void getLpcOrderMessage(t_maxqvx* x)
{
    long argc = 0;
    t_atom* argv = nullptr;
    getLpcOrder(x, nullptr, &argc, &argv);
    answer(x, "lpcorder", argc, argv);
    sysmem_freeptr(argv);
}

void getRemixMessage(t_maxqvx* x)
{
    const double* r = x->remix;
    if (x->enable_remix)
        answerFloats(x, "remix", {r[0], r[1], r[2], r[3], r[4]});
    else
        answerSymbol(x, "remix", "off");
}

void getSinModeMessage(t_maxqvx* x) { answerSymbol(x, "sinmode", sinModeName(x)); }
void getStretchMessage(t_maxqvx* x) { answerFloats(x, "stretch", {x->rt->stretch.load()}); }

// Field offsets inside t_maxqvx for the attribute rows; envwarp, sinmode, stretch and speed use 0
// because their values live in the real-time state or the flag word, reached only through their
// own getters.
#define OFFSET(field) calcoffset(t_maxqvx, field)
#define M(fn) reinterpret_cast<method>(fn)

} // namespace

void registerSizeAttributes(t_class* c)
{
    static const AttributeRow rows[] = {
        {"channels", "long", OFFSET(channels), nullptr, M(setChannels), nullptr, nullptr, nullptr, 0, true, false},
        {"windowsize", "long", OFFSET(windowsize), nullptr, M(setWindowSize), "Window Size", nullptr, nullptr, 2, false, false},
        {"fftover", "long", OFFSET(fftover), nullptr, M(setFftOver), "Frequency Oversampling", nullptr, nullptr, 3, false, false},
        {"oversamp", "float64", OFFSET(oversamp), nullptr, M(setOversamp), "Oversampling Factor", nullptr, nullptr, 4, false, false},
    };
    static const MessageRow messages[] = {
        {"getchannels", M(getChannels), A_NOTHING}, {"getwindowsize", M(getWindowSizeMessage), A_NOTHING},
        {"getfftover", M(getFftOver), A_NOTHING},   {"getoversamp", M(getOversamp), A_NOTHING},
        {"reset", M(reset), A_NOTHING},             {"getlatency", M(getLatency), A_NOTHING},
    };
    registerAttributes(c, rows);
    registerMessages(c, messages);
}

// Every type registered here gets the switch, transposition, envelope and remix attributes. The
// buffer messages are added for kPlay and kScrub only, and stretch and speed for kPlay and
// kPlayer. For kPlay stretch gets 1000 and speed 0 in its numeric column, the reverse for kPlayer,
// and the boolean column is swapped too.
void registerPlayAttributes(t_class* c, long type)
{
    static const AttributeRow rows[] = {
        {"transients", "long", OFFSET(transients), nullptr, M(setTransients), "Enable Transient Preservation", "onoff", nullptr, 100, false, false},
        {"shapeinv", "long", OFFSET(shapeinv), nullptr, M(setShapeInv), "Enable Wave Form Preservation", "onoff", nullptr, 101, false, false},
        {"stereopres", "long", OFFSET(stereopres), nullptr, M(setStereoPres), "Enable Stereo Preservation", "onoff", nullptr, 102, false, false},
        {"enable-transpose", "long", OFFSET(enable_transpose), nullptr, M(setEnableTranspose), "Enable Transposition", "onoff", nullptr, 200, false, true},
        {"transpose", "float64", OFFSET(transpose), nullptr, M(setTranspose), "Transposition", nullptr, nullptr, 201, false, true},
        {"transmode", "symbol", OFFSET(transmode), M(getTransMode), M(setTransMode), "Transposition Mode", "enum", "time auto freq", 202, false, false},
        {"mintrans", "float64", OFFSET(mintrans), nullptr, M(setMinTrans), "Minimum Transposition", nullptr, nullptr, 203, false, false},
        {"maxtrans", "float64", OFFSET(maxtrans), nullptr, M(setMaxTrans), "Maximum Transposition", nullptr, nullptr, 204, false, false},
        {"envpres", "atom_long", OFFSET(envpres), M(getEnvPres), M(setEnvPres), "Enable Envelope Preservation", "onoff", nullptr, 300, false, false},
        {"enable-envtrans", "long", OFFSET(enable_envtrans), nullptr, M(setEnableEnvTrans), "Enable Envelope Transposition", "onoff", nullptr, 301, false, true},
        {"envtrans", "float64", OFFSET(envtrans), nullptr, M(setEnvTrans), "Envelope Transposition", nullptr, nullptr, 302, false, false},
        {"enable-envscale", "long", OFFSET(enable_envscale), nullptr, M(setEnableEnvScale), nullptr, nullptr, nullptr, 303, false, true},
        {"envscale", "float64", OFFSET(envscale), M(getEnvScale), M(setEnvScale), "Envelope Scaling Factor", nullptr, nullptr, 304, false, false},
        {"envwarp", "float64", 0, M(getEnvWarp), M(setEnvWarp), "Envelope Warping BPF", nullptr, nullptr, 305, false, false},
        {"envmode", "symbol", OFFSET(envmode), M(getEnvMode), M(setEnvMode), "Spectral Envelope Mode", "enum", "trueenv lpc", 306, false, false},
        {"maxfreq", "float64", OFFSET(maxfreq), M(getMaxFreq), M(setMaxFreq), "True Envelope Maximum Frequency", nullptr, nullptr, 307, false, false},
        {"lpcorder", "atom_long", OFFSET(lpcorder), M(getLpcOrder), M(setLpcOrder), "LPC Order", nullptr, nullptr, 308, false, false},
        {"enable-remix", "long", OFFSET(enable_remix), nullptr, M(setEnableRemix), "Enable Remixing", "onoff", nullptr, 400, false, true},
        {"remix", "float64", OFFSET(remix), M(getRemix), M(setRemix), "Remixing Parameters", nullptr, nullptr, 401, false, false},
        {"sinmode", "symbol", 0, M(getSinMode), M(setSinMode), "Sinusoids Remix Mode", "enum", "vocoder additive", 402, false, false},
    };
    static const MessageRow messages[] = {
        {"gettransients", M(getTransients), A_NOTHING},   {"getshapeinv", M(getShapeInv), A_NOTHING},
        {"getstereopres", M(getStereoPres), A_NOTHING},   {"gettranspose", M(getTransposeMessage), A_NOTHING},
        {"gettransmode", M(getTransModeMessage), A_NOTHING}, {"getmintrans", M(getMinTrans), A_NOTHING},
        {"getmaxtrans", M(getMaxTrans), A_NOTHING},       {"getenvpres", M(getEnvPresMessage), A_NOTHING},
        {"getenvtrans", M(getEnvTransMessage), A_NOTHING}, {"getenvscale", M(getEnvScaleMessage), A_NOTHING},
        {"getenvmode", M(getEnvModeMessage), A_NOTHING},  {"getmaxfreq", M(getMaxFreqMessage), A_NOTHING},
        {"getlpcorder", M(getLpcOrderMessage), A_NOTHING}, {"getremix", M(getRemixMessage), A_NOTHING},
        {"getsinmode", M(getSinModeMessage), A_NOTHING},
    };
    if (type == kPlay || type == kScrub) {
        static const MessageRow buffer[] = {{"notify", M(maxqvx_notify), A_CANT}, {"set", M(setBuffer), A_GIMME}};
        registerMessages(c, buffer);
    }
    registerAttributes(c, rows);
    registerMessages(c, messages);
    if (type == kPlay || type == kPlayer) {
        bool const play = type == kPlay;
        const AttributeRow time[] = {
            {"stretch", "float64", 0, M(getStretch), M(setStretch), "Time-Streching Factor", nullptr, nullptr, play ? 1000 : 0, !play, false},
            {"speed", "float64", 0, M(getSpeed), M(setSpeed), "Speed Factor", nullptr, nullptr, play ? 0 : 1000, play, false},
        };
        registerAttributes(c, time);
        static const MessageRow stretch[] = {{"getstretch", M(getStretchMessage), A_NOTHING}};
        registerMessages(c, stretch);
    }
}

// Shared with the cross-synthesis and source-filter types.
method envModeSetter() { return M(setEnvMode); }
// These return the file's own handlers, so that other registration code can attach the same
// envelope, frequency, order and transients behaviour without its own copies.
method envModeGetter() { return M(getEnvMode); }
method maxFreqSetter() { return M(setMaxFreq); }
method maxFreqGetter() { return M(getMaxFreq); }
method lpcOrderSetter() { return M(setLpcOrder); }
method lpcOrderGetter() { return M(getLpcOrder); }
method transientsSetter() { return M(setTransients); }
method envModeMessage() { return M(getEnvModeMessage); }
method maxFreqMessage() { return M(getMaxFreqMessage); }
method lpcOrderMessage() { return M(getLpcOrderMessage); }
method transientsMessage() { return M(getTransients); }

} // namespace maxqvx
