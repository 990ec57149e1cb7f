// The spectral envelope's estimation: its mode, the true envelope's
// maximum frequency and the LPC order. The source-filter type has them too,
// with a second value for its filter.

#include "AttributeAtoms.h"
#include "AttributeTable.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace maxqvx {

namespace {

// A mode is stored as its index here, 0 for trueenv and 1 for lpc, and the getters index this
// array with envmode and filter_envmode directly.
const char* const envmodeNames[] = {"trueenv", "lpc"};

long envmodeIndex(const char* s)
{
    // Exact, case-sensitive match; any other word gives -1.
    for (long i = 0; i < 2; ++i)
        if (std::strcmp(envmodeNames[i], s) == 0)
            return i;
    return -1;
}

double maxFreqOf(t_maxqvx* x, const t_atom* a)
{
    // Cut toward zero before the limit, so 440.9 becomes 440; the range runs from kMinMaxFreq to
    // half the rate.
    return limit(x, std::trunc(atom_getfloat(a)), kMinMaxFreq, halfRate(x), "maxfreq");
}

t_atom_long lpcOrderOf(t_maxqvx* x, const t_atom* a)
{
    // Truncated and limited as a double, then converted, so 12.7 becomes order 12 and the cast
    // never sees a value past kMaxLpcOrder.
    return static_cast<t_atom_long>(limit(x, std::trunc(atom_getfloat(a)), 0, kMaxLpcOrder, "lpcorder"));
}

// The first number sets the value, the second the filter's; without a
// second the filter takes the first. No number: nothing changes, silently.
template <class T>
void setWithFilter(t_maxqvx* x, long argc, t_atom* argv, T& value, T& filter, T (*valueOf)(t_maxqvx*, const t_atom*))
{
    if (argc < 1 || !isNumber(argv))
        return;
    value = valueOf(x, argv);
    // The filter copy is written for every type, not only the source-filter one: "maxfreq 500"
    // sets maxfreq and filter_maxfreq to 500, and "lpcorder 20 x" sets both orders to 20.
    filter = argc > 1 && isNumber(argv + 1) ? valueOf(x, argv + 1) : value;
    publishValues(x);
}

t_max_err setEnvMode(t_maxqvx* x, void*, long argc, t_atom* argv)
{
    // Without a symbol first, nothing happens and no message is posted.
    if (!isSymbol(argc, argv))
        return MAX_ERR_NONE;
    long mode = envmodeIndex(atom_getsym(argv)->s_name);
    if (mode < 0) {
        object_error(self(x), "invalid argument for envmode");
        return MAX_ERR_NONE;
    }
    if (x->type == kSourceFilter) {
        long filterMode = mode;
        // Both words are checked before either is stored, so a bad second word leaves both modes
        // as they were.
        if (isSymbol(argc - 1, argv + 1)) {
            filterMode = envmodeIndex(atom_getsym(argv + 1)->s_name);
            if (filterMode < 0) {
                object_error(self(x), "invalid argument for envmode");
                return MAX_ERR_NONE;
            }
        }
        // Mark and structuralChange follow only a change of either mode.
        if (mode != x->envmode || filterMode != x->filter_envmode) {
            x->envmode = mode;
            x->filter_envmode = filterMode;
            mark(x->rt->envscaleChanged);
            structuralChange(x);
        }
        return MAX_ERR_NONE;
    }
    if (mode == x->envmode)
        return MAX_ERR_NONE;
    x->envmode = mode;
    // The new mode is stored either way, but the mark and structuralChange follow only while
    // preservation, envelope transposition or envelope scaling is on.
    if (x->envpres || x->enable_envtrans || x->enable_envscale) {
        mark(x->rt->envscaleChanged);
        structuralChange(x);
    }
    return MAX_ERR_NONE;
}

t_max_err getEnvMode(t_maxqvx* x, void*, long* argc, t_atom** argv)
{
    // The source-filter type reads as two words, its own mode then its filter's.
    if (x->type == kSourceFilter)
        return getAtoms(argc, argv, symbols({envmodeNames[x->envmode], envmodeNames[x->filter_envmode]}));
    return getAtoms(argc, argv, symbols({envmodeNames[x->envmode]}));
}

t_max_err setMaxFreq(t_maxqvx* x, void*, long argc, t_atom* argv)
{
    setWithFilter(x, argc, argv, x->maxfreq, x->filter_maxfreq, maxFreqOf);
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
    setWithFilter(x, argc, argv, x->lpcorder, x->filter_lpcorder, lpcOrderOf);
    return MAX_ERR_NONE;
}

t_max_err getLpcOrder(t_maxqvx* x, void*, long* argc, t_atom** argv)
{
    // Orders read as longs, two for the source-filter type.
    std::vector<t_atom> atoms(x->type == kSourceFilter ? 2 : 1);
    atom_setlong(&atoms[0], x->lpcorder);
    if (atoms.size() > 1)
        atom_setlong(&atoms[1], x->filter_lpcorder);
    return getAtoms(argc, argv, atoms);
}

#define OFFSET(field) calcoffset(t_maxqvx, field)
#define M(fn) reinterpret_cast<method>(fn)

} // namespace


// Without a style no enum values are attached, for a type that shows the mode with no "enum"
// style.
AttributeRow envModeRow(const char* label, long order, const char* style)
{
    return {.name = "envmode",
            .type = "symbol",
            .offset = OFFSET(envmode),
            .description = "How the spectral envelope is estimated: \"trueenv\" (true envelope) or \"lpc\" (linear "
                           "prediction). The source-filter type takes a second word for its filter; one sets both.",
            .label = label,
            .style = style,
            .enumvals = style != nullptr ? "trueenv lpc" : nullptr,
            .order = order,
            .setter = M(setEnvMode),
            .getter = M(getEnvMode),
            .answer = Answer::value};
}

// The upper limit is half the sample rate, through maxIsHalfRate, rather than a fixed max.
AttributeRow maxFreqRow(const char* label, long order)
{
    return {.name = "maxfreq",
            .type = "float64",
            .offset = OFFSET(maxfreq),
            .description = "Highest fundamental frequency the true envelope is estimated for, in whole Hz. The "
                           "source-filter type takes a second value for its filter; one sets both.",
            .label = label,
            .order = order,
            .min = kMinMaxFreq,
            .maxIsHalfRate = true,
            .clamp = Clamp::limited,
            .setter = M(setMaxFreq),
            .getter = M(getMaxFreq),
            .answer = Answer::value};
}

// The order's range is fixed, 0 to kMaxLpcOrder, the same range that lpcOrderOf applies.
AttributeRow lpcOrderRow(const char* label, long order)
{
    return {.name = "lpcorder",
            .type = "atom_long",
            .offset = OFFSET(lpcorder),
            .description = "Order of the linear prediction of the \"lpc\" envelope. Order 0 is no envelope: the "
                           "model without poles is flat, so envelope preservation then transposes as without it. "
                           "The source-filter type takes a second value for its filter; one sets both.",
            .label = label,
            .order = order,
            .min = 0,
            .max = kMaxLpcOrder,
            .clamp = Clamp::limited,
            .setter = M(setLpcOrder),
            .getter = M(getLpcOrder),
            .answer = Answer::value};
}

} // namespace maxqvx
