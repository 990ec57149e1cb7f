#include "grelm/Lagrange.h"

#include <cmath>

#include "grelm/LangMessages.h"

namespace qvx_internal {

namespace {

std::pair<double, double> middlePeak(double y1, double y2) { return y1 > y2 ? std::pair{y1, 1.0} : std::pair{y2, 2.0}; }

// Computed in double, with the roots in a form that does not cancel, so that
// a peak between samples keeps its position; a fit whose extremum is a
// minimum, or lies outside the samples, falls back to the middle samples.
std::pair<double, double> cubicPeak(double y0, double y1, double y2, double y3)
{
    double const l = (3.0 * (y1 - y2) + (y3 - y0)) / 6.0;
    double const r = y0 - 2.5 * y1 + 2.0 * y2 - 0.5 * y3;
    double const o = (9.0 * y1 - 5.5 * y0 - 4.5 * y2 + y3) / 3.0;
    auto p = [&](double t) { return ((l * t + r) * t + o) * t + y0; };
    auto outOfRange = [&] {
        ComplexWarning("warn: lagrange replaced peak out of range \n");
        return middlePeak(y1, y2);
    };

    if (std::abs(l) < 1e-12) {
        if (r >= 0.0)
            return outOfRange();
        double const t = o / (-2.0 * r);
        if (!(t >= 0.0 && t <= 3.0))
            return outOfRange();
        return {(r * t + o) * t + y0, t};
    }
    double const d = r * r - 3.0 * l * o;
    if (d < 0.0)
        return middlePeak(y1, y2);
    double const root = std::sqrt(d);
    double const q = -(r + (r >= 0.0 ? root : -root));
    // t1 = (root - r) / (3l) and t2 = -(r + root) / (3l), written without cancellation.
    double t1, t2;
    if (q == 0.0) {
        t1 = t2 = 0.0;
    } else if (r >= 0.0) {
        t2 = q / (3.0 * l);
        t1 = o / q;
    } else {
        t1 = q / (3.0 * l);
        t2 = o / q;
    }
    double const p1 = p(t1);
    double const p2 = p(t2);
    double const t = p1 > p2 ? t1 : t2;
    double const value = p1 > p2 ? p1 : p2;
    if (t < 0.0 || t > 3.0)
        return outOfRange();
    return {value, t};
}

} // namespace

std::pair<float, float> lagrange(float y0, float y1, float y2, float y3)
{
    constexpr double kTiny = 2.2250738585072014e-308;
    bool const logs = y0 > kTiny && y1 > kTiny && y2 > kTiny && y3 > kTiny;
    auto in = [&](float y) { return logs ? std::log(static_cast<double>(y)) : static_cast<double>(y); };
    auto [value, position] = cubicPeak(in(y0), in(y1), in(y2), in(y3));
    if (logs)
        value = std::exp(value);
    return {static_cast<float>(value), static_cast<float>(position)};
}

} // namespace qvx_internal
