// The attributes and messages of the cross-synthesis (5) and source-filter
// (6) types, which this module builds but does not register.

#include "AttributeTable.h"
#include "MaxQvx.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace maxqvx {

namespace {

bool isNumber(const t_atom* a)
{
    return atom_gettype(a) == A_LONG || atom_gettype(a) == A_FLOAT;
}

// The leading numbers of a list, at most max of them.
std::vector<double> numbers(long argc, t_atom* argv, long max)
{
    std::vector<double> v;
    // Collects numbers from the front of the list and stops at the first non-number or after max
    // of them, so "0.5 foo 0.3" yields just [0.5].
    for (long i = 0; i < std::min(argc, max) && isNumber(argv + i); ++i)
        v.push_back(atom_getfloat(argv + i));
    return v;
}

void markCross(t_maxqvx* x)
{
    publishValues(x);
    // The flag is stored after publishValues, and with release ordering, so a thread that reads
    // the flag with acquire also sees the writes made before it.
    x->rt->crossChanged.store(1, std::memory_order_release);
}

t_max_err setScaling(t_maxqvx* x, void*, long argc, t_atom* argv)
{
    std::vector<double> v = numbers(argc, argv, 4);
    // Fewer than four numbers overwrite only the leading entries and leave the rest as they were.
    // With no numbers nothing is copied, but the change is still flagged.
    std::copy(v.begin(), v.end(), x->scaling);
    markCross(x);
    return MAX_ERR_NONE;
}

t_max_err getScaling(t_maxqvx* x, void*, long* argc, t_atom** argv)
{
    char alloc = 0;
    // atom_alloc_array supplies storage for four atoms if the caller gave none, and the alloc flag
    // receives whether it did.
    if (atom_alloc_array(4, argc, argv, &alloc) != MAX_ERR_NONE)
        return MAX_ERR_OUT_OF_MEM;
    for (int i = 0; i < 4; ++i)
        atom_setfloat(*argv + i, x->scaling[i]);
    *argc = 4;
    return MAX_ERR_NONE;
}

t_max_err setBalance(t_maxqvx* x, void*, long argc, t_atom* argv)
{
    std::vector<double> v = numbers(argc, argv, 2);
    // A missing first value counts as 0 and a missing second value copies the first. So "balance
    // 0.25" gives scaling 0.75 0.75 0.25 0.25. No clamping is applied, unlike in cross, and the
    // orientation is the reverse of cross.
    double b1 = v.empty() ? 0 : v[0];
    double b2 = v.size() > 1 ? v[1] : b1;
    x->scaling[0] = 1 - b1;
    x->scaling[1] = 1 - b2;
    x->scaling[2] = b1;
    x->scaling[3] = b2;
    markCross(x);
    return MAX_ERR_NONE;
}

// The member pointer lets qfactor and qexp share one setter that takes only the first number.
template <double t_maxqvx::*Field>
t_max_err setCrossValue(t_maxqvx* x, long argc, t_atom* argv, const char* name)
{
    std::vector<double> v = numbers(argc, argv, 1);
    if (v.empty()) {
        object_error(&x->header.z_ob, "missing or invalid argument for %s", name);
        // A bad argument posts an error but still reports success, and it leaves the field and the
        // change flag untouched.
        return MAX_ERR_NONE;
    }
    x->*Field = v[0];
    markCross(x);
    return MAX_ERR_NONE;
}

t_max_err setQFactor(t_maxqvx* x, void*, long argc, t_atom* argv)
{
    return setCrossValue<&t_maxqvx::qfactor>(x, argc, argv, "qfactor");
}

t_max_err setQExp(t_maxqvx* x, void*, long argc, t_atom* argv)
{
    return setCrossValue<&t_maxqvx::qexp>(x, argc, argv, "qexp");
}

t_max_err setPhaseSync(t_maxqvx* x, void*, long argc, t_atom* argv)
{
    if (argc < 1) {
        object_error(&x->header.z_ob, "missing argument for phasesync");
        return MAX_ERR_NONE;
    }
    // A number sets the threshold and always turns kStereoPres on. structuralChange runs only when
    // the threshold actually differs, so resending the same value avoids it.
    if (isNumber(argv)) {
        double threshold = atom_getfloat(argv);
        bool const changed = threshold != x->phasesync;
        x->phasesync = threshold;
        setFlags(x, kStereoPres, true);
        if (changed)
            structuralChange(x);
        markCross(x);
        return MAX_ERR_NONE;
    }
    if (atom_gettype(argv) != A_SYM) {
        object_error(&x->header.z_ob, "invalid argument for phasesync");
        return MAX_ERR_NONE;
    }
    // A symbol only switches the flag and keeps the stored threshold. A negative result from
    // maxqvx_get_boolean changes nothing and raises no flag.
    long on = maxqvx_get_boolean(argv);
    if (on >= 0) {
        setFlags(x, kStereoPres, on != 0);
        markCross(x);
    }
    return MAX_ERR_NONE;
}

t_max_err getPhaseSync(t_maxqvx* x, void*, long* argc, t_atom** argv)
{
    char alloc = 0;
    if (atom_alloc_array(1, argc, argv, &alloc) != MAX_ERR_NONE)
        return MAX_ERR_OUT_OF_MEM;
    // While kStereoPres is clear the getter reports the symbol off instead of the stored
    // threshold.
    if (x->flags & kStereoPres)
        atom_setfloat(*argv, x->phasesync);
    else
        atom_setsym(*argv, gensym("off"));
    *argc = 1;
    return MAX_ERR_NONE;
}

void cross(t_maxqvx* x, t_symbol*, long argc, t_atom* argv)
{
    std::vector<double> v = numbers(argc, argv, 6);
    // A message with no leading number returns without marking a change.
    if (v.empty())
        return;
    // Four to six numbers are taken raw as the four scaling values, then optionally qfactor and
    // qexp. One to three numbers are instead clamped to 0..1 and used as mix amounts. For example,
    // "cross 0.3 0.6 5" gives scaling 0.3 0.6 0.7 0.4 and qfactor 5.
    if (v.size() >= 4) {
        std::copy(v.begin(), v.begin() + 4, x->scaling);
        if (v.size() > 4)
            x->qfactor = v[4];
        if (v.size() > 5)
            x->qexp = v[5];
    } else {
        double a = std::clamp(v[0], 0.0, 1.0);
        double b = v.size() > 1 ? std::clamp(v[1], 0.0, 1.0) : a;
        x->scaling[0] = a;
        x->scaling[1] = b;
        x->scaling[2] = 1 - a;
        x->scaling[3] = 1 - b;
        if (v.size() == 3)
            x->qfactor = v[2];
    }
    markCross(x);
}

void params(t_maxqvx* x, t_symbol* s, long argc, t_atom* argv)
{
    object_post(&x->header.z_ob, "WARNING: the message 'params' has been deprecated (please use 'cross' instead)");
    cross(x, s, argc, argv);
}

void answerFloats(t_maxqvx* x, const char* name, const double* values, long count)
{
    // Sized for the largest count any caller here passes, which is the four scaling values.
    t_atom atoms[4];
    for (long i = 0; i < count; ++i)
        atom_setfloat(atoms + i, values[i]);
    answer(x, name, count, atoms);
}

void getScalingMessage(t_maxqvx* x) { answerFloats(x, "scaling", x->scaling, 4); }
void getQFactor(t_maxqvx* x) { answerFloats(x, "qfactor", &x->qfactor, 1); }
void getQExp(t_maxqvx* x) { answerFloats(x, "qexp", &x->qexp, 1); }

void getPhaseSyncMessage(t_maxqvx* x)
{
    if (x->flags & kStereoPres)
        answerFloats(x, "phasesync", &x->phasesync, 1);
    else
        answerSymbol(x, "phasesync", "off");
}

// ---- source/filter

void pair(double* field, long argc, t_atom* argv)
{
    // One number fills both slots, two set them separately, and none leaves the field unchanged.
    std::vector<double> v = numbers(argc, argv, 2);
    if (v.empty())
        return;
    field[0] = v[0];
    field[1] = v.size() > 1 ? v[1] : v[0];
}

t_max_err setSource(t_maxqvx* x, void*, long argc, t_atom* argv)
{
    pair(x->envscale, argc, argv);
    publishValues(x);
    // Only the source flag is raised, so filter_scaling is not signalled as changed.
    x->rt->envscaleChanged.store(1, std::memory_order_release);
    return MAX_ERR_NONE;
}

t_max_err setFilter(t_maxqvx* x, void*, long argc, t_atom* argv)
{
    pair(x->filter_scaling, argc, argv);
    publishValues(x);
    x->rt->filterChanged.store(1, std::memory_order_release);
    return MAX_ERR_NONE;
}

void morph(t_maxqvx* x, t_symbol*, long argc, t_atom* argv)
{
    // The defaults of 0 mean an empty morph, or one with no leading number, still applies. It sets
    // envscale to 1 1 and filter to 0 0.
    double m[2] = {0, 0};
    pair(m, argc, argv);
    for (int i = 0; i < 2; ++i) {
        // Each value is clamped to 0..1 and split into complementary amounts. "morph 0.2" gives
        // envscale 0.8 0.8 and filter 0.2 0.2.
        m[i] = std::clamp(m[i], 0.0, 1.0);
        x->envscale[i] = 1 - m[i];
        x->filter_scaling[i] = m[i];
    }
    publishValues(x);
    // Both flags are raised because morph writes both arrays.
    x->rt->envscaleChanged.store(1, std::memory_order_release);
    x->rt->filterChanged.store(1, std::memory_order_release);
}

void getSource(t_maxqvx* x) { answerFloats(x, "source", x->envscale, 2); }
void getFilter(t_maxqvx* x) { answerFloats(x, "filter", x->filter_scaling, 2); }

// OFFSET gives the byte offset of a t_maxqvx field for the attribute tables. M casts a typed
// function to the generic method type the tables hold.
#define OFFSET(field) calcoffset(t_maxqvx, field)
#define M(fn) reinterpret_cast<method>(fn)

} // namespace

void registerCrossAttributes(t_class* c)
{
    // balance reuses getScaling, so reading it returns the four scaling values rather than the one
    // or two balance numbers that were written.
    const AttributeRow rows[] = {
        {"transients", "long", OFFSET(transients), nullptr, transientsSetter(), "Transient Preservation", "onoff", nullptr, 100, false, false},
        {"scaling", "float64", OFFSET(scaling), M(getScaling), M(setScaling), "Amplitude/Frequency Scaling", nullptr, nullptr, 101, false, false},
        {"balance", "float64", 0, M(getScaling), M(setBalance), nullptr, nullptr, nullptr, 0, true, false},
        {"qfactor", "float64", OFFSET(qfactor), nullptr, M(setQFactor), "Q-Factor", nullptr, nullptr, 102, false, false},
        {"qexp", "float64", OFFSET(qexp), nullptr, M(setQExp), "Q-Exponent", nullptr, nullptr, 103, false, false},
        {"phasesync", "float64", OFFSET(phasesync), M(getPhaseSync), M(setPhaseSync), "Phase Syncronisation Threshold", nullptr, nullptr, 104, false, false},
    };
    // params forwards to cross after posting a warning, so both messages accept the same
    // arguments.
    const MessageRow messages[] = {
        {"cross", M(cross), A_GIMME},
        {"params", M(params), A_GIMME},
        {"gettransients", transientsMessage(), A_NOTHING},
        {"getscaling", M(getScalingMessage), A_NOTHING},
        {"getqfactor", M(getQFactor), A_NOTHING},
        {"getqexp", M(getQExp), A_NOTHING},
        {"getphasesync", M(getPhaseSyncMessage), A_NOTHING},
    };
    registerAttributes(c, rows);
    registerMessages(c, messages);
}

void registerSourceFilterAttributes(t_class* c)
{
    // source and filter have no custom getter, so unlike scaling and phasesync they have no
    // function in this module that fills the reply when they are read.
    const AttributeRow rows[] = {
        {"source", "float64", OFFSET(envscale), nullptr, M(setSource), "Source Scaling", nullptr, nullptr, 100, false, false},
        {"filter", "float64", OFFSET(filter_scaling), nullptr, M(setFilter), "Filter Scaling", nullptr, nullptr, 101, false, false},
        {"envmode", "symbol", OFFSET(envmode), envModeGetter(), envModeSetter(), "Spectral Envelope Estimation Mode", nullptr, nullptr, 102, false, false},
        {"maxfreq", "float64", OFFSET(maxfreq), maxFreqGetter(), maxFreqSetter(), nullptr, nullptr, nullptr, 103, false, false},
        {"lpcorder", "atom_long", OFFSET(lpcorder), lpcOrderGetter(), lpcOrderSetter(), nullptr, nullptr, nullptr, 104, false, false},
    };
    const MessageRow messages[] = {
        {"morph", M(morph), A_GIMME},
        {"getsource", M(getSource), A_NOTHING},
        {"getfilter", M(getFilter), A_NOTHING},
        {"getenvmode", envModeMessage(), A_NOTHING},
        {"getmaxfreq", maxFreqMessage(), A_NOTHING},
        {"getlpcorder", lpcOrderMessage(), A_NOTHING},
    };
    registerAttributes(c, rows);
    registerMessages(c, messages);
}

} // namespace maxqvx
