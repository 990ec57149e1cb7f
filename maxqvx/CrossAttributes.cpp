// The attributes and messages of the cross-synthesis type (5), which this
// module builds but does not register.

#include "AttributeAtoms.h"
#include "AttributeTable.h"

#include <algorithm>
#include <vector>

namespace maxqvx {

namespace {

// Common tail of each setter and message below that changes a value: the values are published
// first, then crossChanged is marked in the realtime state.
void markCross(t_maxqvx* x)
{
    publishValues(x);
    mark(x->rt->crossChanged);
}

// The numbers found are copied over the weights from the first on, and the weights after them keep
// their values: "scaling 0.5 0.2" changes scaling[0] and scaling[1] only.
t_max_err setScaling(t_maxqvx* x, void*, long argc, t_atom* argv)
{
    std::vector<double> v = leadingNumbers(argc, argv, 4);
    std::copy(v.begin(), v.end(), x->scaling);
    markCross(x);
    return MAX_ERR_NONE;
}

// One balance serves both halves: "balance 0.3" gives 0.7 0.7 0.3 0.3, and no number gives 1 1 0
// 0. The balances are not clamped here, unlike the mix in cross, and the order is the reverse of
// cross's.
t_max_err setBalance(t_maxqvx* x, void*, long argc, t_atom* argv)
{
    std::vector<double> v = leadingNumbers(argc, argv, 2);
    double b1 = v.empty() ? 0 : v[0];
    double b2 = v.size() > 1 ? v[1] : b1;
    x->scaling[0] = 1 - b1;
    x->scaling[1] = 1 - b2;
    x->scaling[2] = b1;
    x->scaling[3] = b2;
    markCross(x);
    return MAX_ERR_NONE;
}

t_max_err setPhaseSync(t_maxqvx* x, void*, long argc, t_atom* argv)
{
    if (argc < 1) {
        object_error(self(x), "missing argument for phasesync");
        return MAX_ERR_NONE;
    }
    if (isNumber(argv)) {
        double threshold = atom_getfloat(argv);
        // Compared before the store, so structuralChange follows only a new threshold; a number
        // equal to the current one just switches the flag on and marks.
        bool const changed = threshold != x->phasesync;
        x->phasesync = threshold;
        setFlags(x, kStereoPres, true);
        if (changed)
            structuralChange(x);
        markCross(x);
        return MAX_ERR_NONE;
    }
    if (atom_gettype(argv) != A_SYM) {
        object_error(self(x), "invalid argument for phasesync");
        return MAX_ERR_NONE;
    }
    // A symbol that maxqvx_get_boolean does not read as a switch (a negative result) is dropped
    // without a message; a switch word keeps the stored threshold.
    long on = maxqvx_get_boolean(argv);
    if (on >= 0) {
        setFlags(x, kStereoPres, on != 0);
        markCross(x);
    }
    return MAX_ERR_NONE;
}

t_max_err getPhaseSync(t_maxqvx* x, void*, long* argc, t_atom** argv)
{
    // While synchronisation is off the threshold stays stored, but the attribute reads as the word
    // "off".
    if (x->flags & kStereoPres)
        return getAtoms(argc, argv, floats({x->phasesync}));
    return getAtoms(argc, argv, symbols({"off"}));
}

void cross(t_maxqvx* x, t_symbol*, long argc, t_atom* argv)
{
    std::vector<double> v = leadingNumbers(argc, argv, 6);
    // No leading number: nothing is changed or marked.
    if (v.empty())
        return;
    // Four or more numbers are taken as weights, unclamped, then the Q-factor and Q-exponent.
    // Fewer are mixes clamped to 0..1: "cross 0.2 0.6 3" gives weights 0.2 0.6 0.8 0.4 and a
    // Q-factor of 3, and "cross 1.5" gives 1 1 0 0.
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
    // The warning is posted on every call, then the arguments go to cross unchanged.
    object_post(self(x), "WARNING: the message 'params' has been deprecated (please use 'cross' instead)");
    cross(x, s, argc, argv);
}

#define OFFSET(field) calcoffset(t_maxqvx, field)
#define M(fn) reinterpret_cast<method>(fn)

// "balance" is hidden and points at the same four weights as "scaling"; "transients" has no setter
// of its own and is described by its kind, flag and answer.
const AttributeRow rows[] = {
    {.name = "transients",
     .offset = OFFSET(transients),
     .description = "Preserves transients.",
     .label = "Transient Preservation",
     .style = "onoff",
     .order = 100,
     .kind = ValueKind::onOff,
     .flags = kTranspose,
     .answer = Answer::onOff},
    {.name = "scaling",
     .type = "float64",
     .offset = OFFSET(scaling),
     .description = "The four cross-synthesis weights, replaced from the first by the numbers given.",
     .label = "Amplitude/Frequency Scaling",
     .order = 101,
     .count = 4,
     .setter = M(setScaling),
     .answer = Answer::value},
    {.name = "balance",
     .type = "float64",
     .offset = OFFSET(scaling),
     .description = "Sets the weights from one or two balances b1, b2: 1 - b1, 1 - b2, b1, b2.",
     .invisible = true,
     .count = 4,
     .setter = M(setBalance)},
    {.name = "qfactor",
     .type = "float64",
     .offset = OFFSET(qfactor),
     .description = "Q-factor of the cross synthesis.",
     .label = "Q-Factor",
     .order = 102,
     .kind = ValueKind::number,
     .mark = &RealtimeState::crossChanged,
     .answer = Answer::value},
    {.name = "qexp",
     .type = "float64",
     .offset = OFFSET(qexp),
     .description = "Q-exponent of the cross synthesis.",
     .label = "Q-Exponent",
     .order = 103,
     .kind = ValueKind::number,
     .mark = &RealtimeState::crossChanged,
     .answer = Answer::value},
    {.name = "phasesync",
     .type = "float64",
     .offset = OFFSET(phasesync),
     .description = "Phase synchronisation threshold; a number also switches synchronisation on, a switch word "
                    "switches it alone.",
     .label = "Phase Syncronisation Threshold",
     .order = 104,
     .setter = M(setPhaseSync),
     .getter = M(getPhaseSync),
     .answer = Answer::value},
};

const MessageRow messages[] = {
    {.name = "cross",
     .fn = M(cross),
     .argType = A_GIMME,
     .description = "Up to six values: one or two mix the two sounds, a third is the Q-factor; four or more are the "
                    "weights, then the Q-factor and the Q-exponent."},
    {.name = "params", .fn = M(params), .argType = A_GIMME, .description = "The former name of \"cross\"."},
};

} // namespace

// Both spans view this file's static arrays, so they stay valid for the whole program.
std::span<const AttributeRow> crossRows()
{
    return rows;
}

std::span<const MessageRow> crossMessages()
{
    return messages;
}

} // namespace maxqvx
