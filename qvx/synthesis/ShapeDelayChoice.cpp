#include "synthesis/ShapeDelayChoice.h"

#include <algorithm>

#include "grelm/LangMessages.h"

int wrapLag(long long i, int M)
{
    long long const r = i % M;
    return static_cast<int>(r < 0 ? r + M : r);
}

namespace {

// One stretch of candidate positions: the best weighted score and where.
struct Stretch {
    float value = 0.f;
    int index = -1;
};

// Positions first .. last, each scored R[n] x q[n + shift]; a position whose
// weighting index falls outside q scores nothing.
Stretch scoreStretch(float const* R, grelm::Container::GrelmVector<float> const& q, int first, int last, long long shift)
{
    Stretch s;
    bool any = false;
    for (int n = first; n <= last; ++n) {
        long long const k = n + shift;
        if (k < 0 || k >= q.size())
            continue;
        float const v = R[n] * q[static_cast<int>(k)];
        if (!any || v > s.value) {
            s.value = v;
            s.index = n;
            any = true;
        }
    }
    return s;
}

// Climbs R from i to the right, then to the left, while a neighbour is
// strictly larger, at most `steps` moves in all.
int climb(float const* R, int M, int i, int steps)
{
    int moves = 0;
    while (moves < steps && R[wrapLag(i + 1, M)] > R[i]) {
        i = wrapLag(i + 1, M);
        ++moves;
    }
    while (moves < steps && R[wrapLag(i - 1, M)] > R[i]) {
        i = wrapLag(i - 1, M);
        ++moves;
    }
    return i;
}


} // namespace

ShapeDelayChoice chooseShapeDelay(float const* R, int M, grelm::Container::GrelmVector<float> const& q, long long p,
                                  int C, int K, int W, bool transient, float corrTh)
{
    ShapeDelayChoice choice;
    if (p <= 0) {
        choice.primary = static_cast<int>(std::max_element(R, R + M) - R);
        return choice;
    }
    int const Q = q.size();
    Stretch const A = scoreStretch(R, q, 0, static_cast<int>(std::min<long long>(p - 1, C)), M - p);
    Stretch const B = scoreStretch(R, q, Q - K - 2, Q - 1, -p);
    Stretch const Cs = p > C ? Stretch{} : scoreStretch(R, q, static_cast<int>(p), C, -p);
    Stretch const* win = nullptr;
    Stretch const* alt = nullptr;
    if (A.value >= Cs.value && A.value >= B.value) {
        win = &A;
        alt = Cs.value > B.value ? &Cs : &B;
    } else if (Cs.value >= A.value && Cs.value >= B.value) {
        win = &Cs;
        alt = A.value > B.value ? &A : &B;
    } else if (B.value >= A.value && B.value >= Cs.value) {
        win = &B;
        alt = Cs.value > A.value ? &Cs : &A;
    } else {
        MessageDie("prepareShapeInv:: Error the impossible happened\n");
    }
    // A stretch without a scored position has nowhere to place the frame.
    if (win->index < 0)
        return choice;
    choice.primary = win->index;
    if (!transient) {
        float const V = win->value;
        float const U = alt->value;
        if (U > corrTh * V && alt->index >= 0) {
            choice.hasAlt = true;
            choice.altWeight = (U - corrTh * V) / (2 * (1 - corrTh) * V);
            choice.second = alt->index;
        }
    }
    int const steps = W / 16;
    choice.primary = climb(R, M, choice.primary, steps);
    if (choice.hasAlt) {
        choice.second = climb(R, M, choice.second, steps);
        if (choice.second == choice.primary) {
            choice.hasAlt = false;
            choice.second = -1;
        }
    }
    return choice;
}

double refineShapePeak(float const* R, int M, int i)
{
    double const y0 = R[i];
    double const ym = R[wrapLag(i - 1, M)];
    double const yp = R[wrapLag(i + 1, M)];
    double const offset = yp + ym >= 2 * y0 ? 0.0 : (yp - ym) / (2 * (yp + ym - 2 * y0));
    return i - offset;
}
