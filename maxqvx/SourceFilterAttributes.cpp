// The attributes and messages of the source-filter type (6), which this
// module builds but does not register.

#include "AttributeAtoms.h"
#include "AttributeTable.h"

#include <algorithm>
#include <vector>

namespace maxqvx {

namespace {

// One or two numbers into a pair; one sets both.
void setPair(double* field, long argc, t_atom* argv)
{
    // At most two leading numbers are read; with none, the field keeps its values.
    std::vector<double> v = leadingNumbers(argc, argv, 2);
    if (v.empty())
        return;
    field[0] = v[0];
    // One number fills both slots: "source 0.5" gives {0.5, 0.5}, and "source 0.5 2" gives {0.5,
    // 2}.
    field[1] = v.size() > 1 ? v[1] : v[0];
}

// "source" and "filter": a pair of scaling factors and its changed mark.
template <double (t_maxqvx::*Factors)[2], std::atomic<int32_t> RealtimeState::*Changed>
t_max_err setFactors(t_maxqvx* x, void*, long argc, t_atom* argv)
{
    // The member pointers choose the pair and its changed mark, so one template serves both the
    // source row and the filter row.
    setPair(x->*Factors, argc, argv);
    // The pair is published first, and its change is marked after.
    publishValues(x);
    mark(x->rt->*Changed);
    return MAX_ERR_NONE;
}

void morph(t_maxqvx* x, t_symbol*, long argc, t_atom* argv)
{
    // Missing numbers stay 0, so "morph" with no arguments sets the source's factors to 1 and the
    // filter's to 0.
    double m[2] = {0, 0};
    setPair(m, argc, argv);
    for (int i = 0; i < 2; ++i) {
        // Each m is held to [0, 1] first: "morph 1.5 0.2" gives the source {0, 0.8} and the filter
        // {1, 0.2}.
        m[i] = std::clamp(m[i], 0.0, 1.0);
        x->envscale[i] = 1 - m[i];
        x->filter_scaling[i] = m[i];
    }
    publishValues(x);
    // Both marks are set, since one morph changes both pairs.
    mark(x->rt->envscaleChanged);
    mark(x->rt->filterChanged);
}

#define OFFSET(field) calcoffset(t_maxqvx, field)
#define M(fn) reinterpret_cast<method>(fn)

// The envelope rows come from shared builders, ordered 102 to 104 after the two scaling rows.
const AttributeRow rows[] = {
    {.name = "source",
     .type = "float64",
     .offset = OFFSET(envscale),
     .description = "Scaling factors of the source's envelope: one number sets both, two set each.",
     .label = "Source Scaling",
     .order = 100,
     .setter = M((setFactors<&t_maxqvx::envscale, &RealtimeState::envscaleChanged>)),
     .answer = Answer::pair},
    {.name = "filter",
     .type = "float64",
     .offset = OFFSET(filter_scaling),
     .description = "Scaling factors of the filter's envelope: one number sets both, two set each.",
     .label = "Filter Scaling",
     .order = 101,
     .setter = M((setFactors<&t_maxqvx::filter_scaling, &RealtimeState::filterChanged>)),
     .answer = Answer::pair},
    envModeRow("Spectral Envelope Estimation Mode", 102, nullptr),
    maxFreqRow(nullptr, 103),
    lpcOrderRow(nullptr, 104),
};

const MessageRow messages[] = {
    {.name = "morph",
     .fn = M(morph),
     .argType = A_GIMME,
     .description = "Morphs from source to filter: m1 (and m2) in [0, 1] set the source's factors to 1 - m and the "
                    "filter's to m."},
};

} // namespace

std::span<const AttributeRow> sourceFilterRows()
{
    return rows;
}

std::span<const MessageRow> sourceFilterMessages()
{
    return messages;
}

} // namespace maxqvx
