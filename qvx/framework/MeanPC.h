#pragma once

// The mean of per-interval factors V over the time points T, each weighted by
// the interval it starts; over a single instant the plain mean of V.
template <class TimeVector, class ValueVector>
double getMeanPC(TimeVector const& T, ValueVector const& V)
{
    int const n = T.size();
    int const m = V.size();
    if (n == 0 || m == 0)
        return 0.0;
    double const span = T[n - 1] - T[0];
    if (span >= 2.220446049250313e-16) {
        double sum = 0.0;
        for (int i = 1; i < n; ++i)
            sum += (T[i] - T[i - 1]) * V[i - 1];
        return sum / span;
    }
    double sum = 0.0;
    for (int i = 0; i < m; ++i)
        sum += V[i];
    return sum / m;
}
