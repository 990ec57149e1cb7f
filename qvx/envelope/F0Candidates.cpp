/*
 * Scores candidate fundamentals against one set of spectral peaks and turns the best of them into
 * results. estimate_f0 weights the peaks into cfg.locPics. searchCandidates then walks a grid of
 * candidates in ascending frequency and scores each through eval_f0_cand, which dispatches to the
 * Viterbi match, to a blend of difference statistics and prime-harmonic matching, or to the
 * default mix of spectral match, envelope continuity and centroid. The best few candidates are
 * kept in a small heap and their integer multiples are retried. refineCandidate then fits each
 * survivor's F0 by regression over one peak per harmonic. Lower scores are better, and because
 * candidates rise, the evaluators can only move the shared start pointer forward.
 */
#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "envelope/F0Config.h"

namespace VelmoraF0 {

namespace {

using LocPics = F0Config::LocPics;
using NodeInfo = F0Config::NodeInfo;

// A candidate F0 with its score, where lower is better; an empty slot carries score 1.
struct Estimate {
    float f0;
    float score;
};

// Rounds to the nearest integer in the current rounding mode, so under the default mode 2.5 gives
// 2 and 3.5 gives 4.
float roundedHarmonic(float r) { return static_cast<float>(std::lrint(r)); }

// Harmonic numbers that are not multiples of a smaller harmonic that also counts (1, 2, 3, 5, 7, 11, 13, ...).
bool primeLike(long i) { return i < 4 || i == 5 || i == 7 || (i % 2 != 0 && i % 3 != 0 && i % 5 != 0 && i % 7 != 0); }

// The weight of frequency x: a power law, times the ERB-scale density when that is on.
double primesWeight(F0Config const& cfg, double x)
{
    // With primes_weight_exp 0.5, a peak at 400 Hz weighs 1/20 before the ERB factor is applied.
    double w = std::pow(x, -static_cast<double>(cfg.primes_weight_exp));
    // The ERB factor falls as x rises; a control of 0 or below leaves it out.
    if (cfg.primes_erb_freq_ctrl > 0.0f)
        w *= static_cast<double>(inv_lg10) * 21.4 / (static_cast<double>(cfg.primes_erb_freq_ctrl) + x);
    return w;
}

} // namespace

float eval_f0_cand(F0Config& cfg, float c, LocPics** start, LocPics* end, float S1, float invS1, float invRootS2,
                   float cs, float e)
{
    // When on, Viterbi replaces every other kind of scoring.
    if (cfg.use_viterbi)
        return eval_f0_viterbi_match(cfg, c, start, end, invS1);
    if (cfg.use_diff_stat || cfg.use_iprimes) {
        // Each weight counts only when its flag is on and the weight is positive.
        float const wi = cfg.use_iprimes && cfg.iprimes_weight > 0.0f ? cfg.iprimes_weight : 0.0f;
        float const wd = cfg.use_diff_stat && cfg.diff_stat_weight > 0.0f ? cfg.diff_stat_weight : 0.0f;
        // Difference statistics moves *start past low peaks, but prime matching also needs peaks
        // below half the candidate, so it reads from a private copy of the entry position.
        LocPics* const saved = *start;
        float sum = 0.0f;
        if (wd > 0.0f)
            sum += wd * eval_f0_diff_stat(cfg, c, start, end, invS1);
        if (wi > 0.0f) {
            LocPics* own = saved;
            sum += wi * eval_f0_iprimes(cfg, c, &own, end, invRootS2);
        }
        // With both on, *start is put back so that later, higher candidates still give prime
        // matching every peak from here; with only difference statistics, the advance is kept.
        if (wi > 0.0f && wd > 0.0f)
            *start = saved;
        // Returns the weighted mean of the two scores; with neither weight positive, the candidate
        // gets 1.
        return wi + wd > 0.0f ? sum / (wi + wd) : 1.0f;
    }

    float const ws = cfg.spec_match_weight;
    float const we = cfg.env_dif_weight;
    // The centroid gets whatever the other two weights leave: the defaults 0.26 and 0.14 leave
    // 0.6.
    float const wc = std::max(1.0f - ws - we, 0.0f);
    // Peaks below half the candidate belong to no harmonic; as candidates rise, this skip only
    // moves forward.
    while (*start < end && (*start)->freq < 0.5f * c)
        ++*start;
    if (*start == end)
        return ws + we + wc;

    // h is the harmonic of the current group. p is the amplitude of the previously chosen
    // harmonic: 1 when the walk starts at the fundamental, 0 otherwise. v is the envelope's
    // prediction for the next harmonic.
    float h = roundedHarmonic((*start)->freq / c);
    float p = h <= 1.1f ? 1.0f : 0.0f;
    float v = 1.0f;
    // lev sums match quality times amplitude; q sums squared amplitudes and sl sums them times h
    // squared; sa holds twice the amplitude sum; ed sums the envelope jumps.
    float lev = 0.0f, q = 0.0f, sa = 0.0f, sl = 0.0f, ed = 0.0f;
    LocPics const* best = nullptr;
    float bestScore = 0.0f;
    float bestRatio = 0.0f;
    // Books the group's chosen peak. A peak exactly on h adds its full amplitude to lev, one a
    // quarter off adds nothing and one further off subtracts. The fundamental's jump from p is not
    // counted in ed.
    auto take = [&] {
        float const A = best->ampl;
        if (h > 1.5f)
            ed += std::fabs(A - p);
        lev += (1.0f - 2.0f * std::fabs(bestRatio - h)) * A;
        q += A * A;
        sa += 2.0f * A;
        sl += A * A * h * h;
        v = (p + A) / 2.0f;
        return A;
    };
    for (LocPics const* it = *start; it < end; ++it) {
        float const r = it->freq / c;
        // A ratio past h + 0.5 closes the group of harmonic h, so each group is a contiguous run
        // of peaks ascending in frequency.
        if (r > h + 0.5f) {
            float const next = roundedHarmonic(r);
            if (best) {
                float const A = take();
                // For example, if h is 2 and next is 4, then 3.1 < 4 means harmonic 3 had no peak:
                // its fall to zero is charged as A, and the next jump is measured from 0.
                if (h + 1.1f < next) {
                    // A harmonic was skipped.
                    ed += A;
                    p = 0.0f;
                } else {
                    p = A;
                }
            }
            h = next;
            best = nullptr;
        }
        // Within a group, the peak kept is the one that best combines closeness to h and
        // amplitude, less its departure from the envelope prediction v.
        float const score = (1.0f - 2.0f * std::fabs(r - h)) * ws * it->ampl - std::fabs(v - it->ampl) * we;
        if (!best || score > bestScore) {
            best = it;
            bestScore = score;
            bestRatio = r;
        }
    }
    // The last group is booked too, and its amplitude p becomes the final drop to zero charged in
    // the envelope term.
    if (best) {
        p = take();
    } else if (lev != 0.0f || q != 0.0f || sa != 0.0f) {
        throw std::logic_error(
            "eval_f0_cand::pbest is zero at the end of the evll loop\nbut evaluation indicateors have been filled "
            "seqlen " +
            std::to_string(sa) + " sumamp " + std::to_string(q) + " loceval " + std::to_string(lev) +
            "\nplease report this case with the sound that produced it\n");
    }
    // Spectral match is the fraction of the total peak weight S1 that one peak per harmonic leaves
    // unexplained.
    float score = (S1 - lev) * invS1 * ws;
    // The envelope term divides the jumps by twice the amplitude sum and scales the result by e,
    // which grows with c: with freq_maximum 8000, c 200 gives e 1.025.
    score += sa > 0.0f ? (ed + p) / sa * e * we : we;
    // The centroid term is the RMS harmonic number times cs. Two equal peaks at 200 and 400 Hz
    // give sqrt(5/2) ≈ 1.58 for c 200 but sqrt(20/2) ≈ 3.16 for c 100, so this term pulls against
    // subharmonic candidates.
    score += q > 0.0f ? static_cast<float>(std::sqrt(static_cast<double>(sl) / q) * wc * cs) : wc;
    return score;
}

// Correlates the peaks with a comb of prime-like harmonics. Each harmonic's positive support, and
// each run of off-harmonic peaks, adds a power of its sum to T. T is normalised by the comb norm
// sqrt(Q) and by invRootS2, the inverse root of the summed squared peak weights, and the score is
// 1 minus the result. *start is read but never moved.
float eval_f0_iprimes(F0Config& cfg, float c, LocPics** start, LocPics* end, float invRootS2)
{
    if (*start >= end)
        return 1.0f;
    double const pe = 0.5 / static_cast<double>(cfg.pre_process_exp);
    long next = 1;
    double pos = 0.0, neg = 0.0, T = 0.0, Q = 0.0;
    for (LocPics const* it = *start; it < end; ++it) {
        float r = it->freq / c;
        long const h = std::lrint(r);
        // Each prime-like harmonic passed on the way up to this peak's harmonic closes its
        // positive sum into T and adds its squared weight to Q; harmonics such as 4 or 6 are
        // skipped.
        for (; next <= h; ++next)
            if (primeLike(next)) {
                T += std::pow(pos, pe);
                double const w = primesWeight(cfg, static_cast<double>(next) * c);
                Q += w * w;
                pos = 0.0;
            }
        // A peak below half the candidate is folded into 0.25..0.5, where v comes out negative, so
        // it can only count against c.
        if (r < 0.5f)
            r = (r + 0.5f) / 2.0f;
        // dv is the distance to the nearest harmonic, from 0 to 0.5. v is 1 on a harmonic and 0 a
        // quarter away; halfway between harmonics it falls to -1 above 0.75c but only to -0.5
        // below. For example, r 2.1 gives 0.84 and r 1.5 gives -1.
        float const dv = std::fabs(r - std::floor(r + 0.5f));
        float v;
        if (dv <= 0.25f) {
            v = 1.0f - 16.0f * dv * dv;
        } else {
            float const qq = (dv - 0.5f) * (dv - 0.5f);
            v = r >= 0.75f ? 16.0f * qq - 1.0f : 8.0f * qq - 0.5f;
        }
        if (v < 0.0f) {
            // Off-harmonic peaks are weighted at no less than 0.7c and gather in neg until a
            // positive prime-like peak closes the run.
            neg += primesWeight(cfg, std::max(it->freq, 0.7f * c)) * it->ampl * v * cfg.anti_harmonic_peak_weight;
        } else if (primeLike(h)) {
            if (neg < 0.0) {
                T -= std::pow(-neg, pe);
                neg = 0.0;
            }
            pos += it->ampl * v * primesWeight(cfg, static_cast<double>(h) * c);
        }
    }
    // Closes whatever negative run and positive sum are still open at the end.
    if (neg < 0.0)
        T -= std::pow(-neg, pe);
    if (pos > 0.0)
        T += std::pow(pos, pe);
    if (Q > 0.0)
        T /= std::sqrt(Q);
    return static_cast<float>(1.0 - T * invRootS2);
}

// For each peak, looks for a later peak about one candidate period above it. Spacings from 0.5 to
// 1.5 periods are credited by a triangle that peaks at exactly one, and the amplitude products are
// summed. For example, equal peaks of 1 at 100 and 200 Hz with c 100 give T 1 and, with S1 2, a
// score of 0.5.
float eval_f0_diff_stat(F0Config& /*cfg*/, float c, LocPics** start, LocPics* end, float invS1)
{
    // Peaks below 0.7c are passed for good, since the candidates rise.
    while (*start < end && (*start)->freq < 0.7f * c)
        ++*start;
    if (*start == end)
        return 1.0f;
    float T = 0.0f;
    for (LocPics const* a = *start; a < end; ++a) {
        float best = 0.0f;
        for (LocPics const* b = a + 1; b < end; ++b) {
            float const x = (b->freq - a->freq) / c;
            // Spacings only grow along ascending peaks, so the scan stops at the first spacing
            // beyond 1.5 periods.
            if (x > 1.5f)
                break;
            if (x >= 0.5f)
                best = std::max(best, b->ampl * (1.0f - std::fabs(1.0f - x)));
        }
        T += a->ampl * best;
    }
    return 1.0f - std::sqrt(T) * invS1;
}

// Builds a trellis with one layer per harmonic 1..K. Each layer has a gap node for a missing
// harmonic plus a node for each peak within max_abs_freq_dif harmonics of it. A node scores its
// own amplitude squared over m squared; for a peak about one harmonic above a predecessor peak, it
// also adds a continuity product divided by df_std. The best score of the last layer becomes the
// result.
float eval_f0_viterbi_match(F0Config& cfg, float c, LocPics** start, LocPics* end, float invS1)
{
    float const ds = cfg.df_std;
    float const dm = cfg.max_abs_freq_dif;
    while (*start < end && (*start)->freq < c - dm)
        ++*start;
    if (*start == end)
        return 1.0f;
    // For example, c 100, dm 0.9 and a last peak at 350 Hz give K = 4 + 1 = 5 layers.
    int const K = static_cast<int>(std::ceil(end[-1].freq / c) + std::ceil(dm));
    // The trellis keeps its storage from call to call; every node the walk makes is held.
    std::vector<NodeInfo>& nodes = cfg.nodes;
    nodes.clear();
    LocPics const* it = *start;
    int prevFirst = 0;
    int prevCount = 0;
    float l = 0.0f;
    for (int m = 1; m <= K; ++m) {
        float const mf = static_cast<float>(m);
        while (it < end && it->freq < (mf - dm) * c)
            ++it;
        // first, prevFirst and prevCount mark each layer's slice of nodes; only the previous layer
        // is read.
        int const first = static_cast<int>(nodes.size());
        if (m == 1) {
            // A gap node has amplitude 0, so a peak following it earns no continuity term.
            nodes.push_back({-1, 0.0f, 1.0f, 0.0f});
            l = 0.0f;
        } else {
            int pred = prevFirst;
            float top = 0.0f;
            for (int s = prevFirst; s < prevFirst + prevCount; ++s)
                if (nodes[s].score > top) {
                    top = nodes[s].score;
                    pred = s;
                }
            nodes.push_back({pred, top, mf, 0.0f});
            // From layer 2 on, the gap node carries the previous layer's best score forward. l is
            // a running maximum through the layer, so each peak node records the best score
            // reached in the layer so far.
            l = top;
        }
        for (LocPics const* pk = it; pk < end && pk->freq <= (mf + dm) * c; ++pk) {
            float const t = pk->freq / c;
            // The triangle is 1 on harmonic m and 0 one harmonic away, so a peak at 2.1c in layer
            // 2 keeps 0.9 of its amplitude.
            float const ou = pk->ampl * std::max(0.0f, 1.0f - std::fabs(t - mf));
            if (m == 1) {
                nodes.push_back({-1, ou, t, pk->ampl});
                l = std::max(l, ou);
                continue;
            }
            int pred = prevFirst;
            for (int s = prevFirst; s < prevFirst + prevCount; ++s) {
                NodeInfo const& n = nodes[s];
                // The continuity factor is 1 when this peak sits exactly one harmonic above the
                // predecessor's ratio and 0 when it sits at the same ratio or two harmonics above.
                float const val = n.score +
                                  n.ampl * ou * std::max(0.0f, 1.0f - std::fabs(1.0f - std::fabs(t - n.ratio))) / ds +
                                  ou * ou / (mf * mf);
                if (val > l) {
                    l = val;
                    pred = s;
                }
            }
            nodes.push_back({pred, l, t, pk->ampl});
        }
        prevFirst = first;
        prevCount = static_cast<int>(nodes.size()) - first;
    }
    return 1.0f - std::sqrt(l / 2.0f) * invS1;
}

namespace {

// What the weighting of the peaks leaves for the search: the sums of the
// weights, their squares and the weighted frequencies, the frequency of the
// heaviest peak, and (for the difference statistics) the two largest
// magnitudes and the peak of the largest.
struct PeakWeights {
    double S1 = 0.0, S2 = 0.0, Sf = 0.0;
    float fmaxO = 0.0f;
    float m1 = 0.0f, m2 = 0.0f;
    int dominant = -1;
};

// The weights of peaks 1 .. n into cfg.locPics.
PeakWeights weighPeaks(F0Config& cfg, int n, struct_pics const* peaks)
{
    // peaks is read from index 1 to n while locPics is filled from 0, so locPics[i] pairs with
    // peaks[i + 1].
    cfg.locPics.resize(static_cast<std::size_t>(n));
    PeakWeights w;
    float topO = 0.0f;
    for (int j = 1; j <= n; ++j) {
        float const m = cfg.use_peak_salience ? peaks[j].salience : peaks[j].ampl_lin;
        // Each magnitude, salience or linear amplitude, is divided by seuil_normalisation_inv and
        // raised to pre_process_exp; S1, S2 and Sf are sums over these weights.
        float const o = static_cast<float>(std::pow(static_cast<double>(m) / cfg.seuil_normalisation_inv,
                                                    static_cast<double>(cfg.pre_process_exp)));
        cfg.locPics[static_cast<std::size_t>(j - 1)] = {peaks[j].freq, o};
        w.S1 += o;
        w.S2 += static_cast<double>(o) * o;
        w.Sf += static_cast<double>(peaks[j].freq) * o;
        // On a tie, the lowest peak keeps the heavy-frequency slot.
        if (j == 1 || o > topO) {
            topO = o;
            w.fmaxO = peaks[j].freq;
        }
        // The two largest are ranked by raw magnitude, not by weight, and only the
        // difference-statistics shortcut reads them.
        if (cfg.use_diff_stat) {
            if (w.dominant < 0 || m > w.m1) {
                w.m2 = w.m1;
                w.m1 = m;
                w.dominant = j;
            } else if (m > w.m2) {
                w.m2 = m;
            }
        }
    }
    return w;
}

// A positive centroid_pos_norm gives its inverse. A value above -1.1 up to 0 (default -1) gives
// f0_minimum / freq_maximum, e.g. 50/8000 = 0.00625. Below -1.1, the scale also shrinks when the
// weighted centroid Sf/S1 lies above the heaviest peak: norm -2, centroid 600 Hz and heaviest peak
// 200 Hz give 1/(2*3).
float centroidScale(F0Config const& cfg, PeakWeights const& w)
{
    if (cfg.centroid_pos_norm > 0.0f)
        return 1.0f / cfg.centroid_pos_norm;
    if (cfg.centroid_pos_norm > -1.1f)
        return cfg.f0_minimum / cfg.freq_maximum;
    return 1.0f / (-cfg.centroid_pos_norm * std::max(1.0f, static_cast<float>(w.Sf / w.S1) / w.fmaxO));
}

// The N best candidates over the histogram's rows and their multiples, best first.
void searchCandidates(F0Config& cfg, int n, struct_pics const* peaks, PeakWeights const& w, Estimate* best, int N)
{
    // The scan stops one row past the row of f0_maximum but stays inside the histogram.
    int const lastRow = std::min(cfg.freq_to_k(cfg.f0_maximum) + 1, cfg.nb_max_histo - 1);
    float const s1 = static_cast<float>(w.S1);
    float const cs = centroidScale(cfg, w);
    // The kept candidates: a heap of at most three whose top is the worst.
    for (int i = 0; i < N; ++i)
        best[i] = {0.0f, 1.0f};
    auto worse = [](Estimate const& a, Estimate const& b) { return a.score < b.score; };
    LocPics* const begin = cfg.locPics.data();
    LocPics* const end = begin + n;
    float const invS1 = 1.0f / s1;
    float const invRootS2 = static_cast<float>(1.0 / std::sqrt(w.S2));
    auto evaluate = [&](float c, LocPics** start) {
        return eval_f0_cand(cfg, c, start, end, s1, invS1, invRootS2, cs, (cfg.freq_maximum + c) / cfg.freq_maximum);
    };

    // The shortcut's score 0 ranks the dominant peak first and leaves the other slots empty.
    if (cfg.use_diff_stat && !cfg.use_iprimes && w.m1 >= 100.0f * w.m2) {
        // One peak 40 dB above all others is the F0: no search.
        best[0] = {peaks[w.dominant].freq, 0.0f};
    } else {
        LocPics* start = begin;
        for (int i = 0; i <= lastRow; ++i) {
            // Row i maps to a candidate spaced uniformly in period, with c rising as i rises:
            // histo_scale 16000 and 320 rows give 50 Hz at row 0, about 50.16 Hz at row 1 and 200
            // Hz at row 240.
            float const c = std::clamp(cfg.histo_scale / static_cast<float>(cfg.nb_max_histo - i), cfg.f0_minimum,
                                       cfg.f0_maximum);
            float const s = evaluate(c, &start);
            // Under this comparator, the heap's top best[0] holds the largest score; a better
            // candidate evicts it through pop_heap to the last slot.
            if (s < best[0].score) {
                std::pop_heap(best, best + N, worse);
                best[N - 1] = {c, s};
                std::push_heap(best, best + N, worse);
            }
        }
        // Each kept candidate then tries its multiples, up to f0_maximum and four times itself,
        // and keeps a better one in its slot; f 60 with f0_maximum 200 tries 120 and 180. An empty
        // slot stops at once because 2*f0_minimum exceeds 0.
        for (int i = 0; i < N; ++i) {
            float const f = best[i].f0;
            float const b = f > cfg.f0_minimum ? f : cfg.f0_minimum;
            // Each slot gets a fresh start pointer, since its multiples rise from its own base.
            LocPics* start2 = begin;
            for (int k = 2;; ++k) {
                float const c = static_cast<float>(k) * b;
                if (!(c < cfg.f0_maximum && c <= 4.0f * f))
                    break;
                float const s = evaluate(c, &start2);
                if (s < best[i].score)
                    best[i] = {c, s};
            }
        }
    }
    // Sorting by ascending score puts the best candidate first.
    if (N > 1)
        std::sort(best, best + N, [](Estimate const& a, Estimate const& b) { return a.score < b.score; });
}

// The result of a candidate: its F0 refined by a regression over the best
// peak of each harmonic, ranked by spectral match (weight ws) and envelope
// continuity (weight we).
void refineCandidate(F0Config const& cfg, int n, struct_pics const* peaks, Estimate const& candidate, float ws,
                     float we, struct_resultats& out)
{
    float const f = candidate.f0;
    out.f0 = f;
    out.score = 1.0f - candidate.score;
    out.ampl_reelle = 0.0f;
    // An empty slot or an absence of peaks leaves F0 unrefined and ampl_reelle at 0, with the
    // stored score 1 becoming 0.
    if (!(f > 0.0f) || n == 0)
        return;
    auto const& locPics = cfg.locPics;
    float h = 1.0f, p = 1.0f, v = 1.0f;
    float Sw = 0.0f, Swf = 0.0f;
    int bestPeak = -1;
    float bestScore = 0.0f;
    // Books the group's chosen peak with its raw linear amplitude: ampl_reelle sums the squares,
    // and Sw and Swf collect a weighted least-squares fit of freq = f0*h through the origin.
    auto take = [&] {
        float const a = peaks[bestPeak + 1].ampl_lin;
        float const o = locPics[static_cast<std::size_t>(bestPeak)].ampl;
        out.ampl_reelle += a * a;
        Sw += a * h * h;
        Swf += a * peaks[bestPeak + 1].freq * h;
        v = (p + o) / 2.0f;
        p = o;
    };
    for (int i = 0; i < n; ++i) {
        float const r = locPics[static_cast<std::size_t>(i)].freq / f;
        if (r < 0.5f)
            continue;
        if (r > h + 0.5f) {
            if (bestPeak >= 0)
                take();
            h = roundedHarmonic(r);
            bestPeak = -1;
        }
        float const o = locPics[static_cast<std::size_t>(i)].ampl;
        float const score = (1.0f - 2.0f * std::fabs(r - h)) * ws * o - std::fabs(v - o) * we;
        if (bestPeak < 0 || score > bestScore) {
            bestPeak = i;
            bestScore = score;
        }
    }
    // The last group counts only for the fundamental, or when its half-harmonic band ends below
    // freq_maximum.
    if (bestPeak >= 0 && (h == 1.0f || (h + 0.5f) * f < cfg.freq_maximum))
        take();
    // For example, 101 Hz at h 1 and 198 Hz at h 2, both with amplitude 1, give Sw 5 and Swf 101 +
    // 396 = 497, so F0 is 99.4; the fit is clamped to the F0 limits.
    out.f0 = Sw > 0.0f ? std::clamp(Swf / Sw, cfg.f0_minimum, cfg.f0_maximum) : f;
}

} // namespace

// Fills at most three result rows, one refined candidate each, in score order.
void F0Config::estimate_f0(int n, struct_pics* peaks, ResultRow* res)
{
    int const N = std::clamp(best_score_count, 1, 3);
    for (int r = 0; r < N; ++r)
        res[r][0].f0 = 0.0f;
    PeakWeights const weights = weighPeaks(*this, n, peaks);
    Estimate best[3];
    searchCandidates(*this, n, peaks, weights, best, N);
    bool const dip = use_iprimes || use_diff_stat;
    // With difference statistics or prime matching on, refinement picks each harmonic's peak by
    // spectral match alone.
    float const ws = dip ? 1.0f : spec_match_weight;
    float const we = dip ? 0.0f : env_dif_weight;
    for (int j = 0; j < N; ++j)
        refineCandidate(*this, n, peaks, best[j], ws, we, res[j][0]);
}

} // namespace VelmoraF0
