/*
 * Estimates F0 candidates for one spectrum by a harmonic histogram held in the F0Config state.
 * Each spectral peak j votes for every histogram row k near freq / h by storing its harmonic
 * number h in cell (k, j). Rows then sum the voters' dB levels, weighted by distance. The
 * histogram's maxima seed candidates, which are refined by amplitude-weighted regression on their
 * harmonics, scored by weighted level over irregularity and energy, and ranked into three rows of
 * five results. construire_histo must run before sommer_bandes_histo and the scoring, and
 * clear_histo after them, because cells are reset only there.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "envelope/F0Config.h"
#include "grelm/QVXError.h"

namespace VelmoraF0 {

namespace {

// Cap on the harmonic list filled by filtrer_les_harmoniques; the callers' H buffers hold this
// many entries.
constexpr int kMaxHarmonics = 1024;

// Creates or empties the named file and closes it at once, throwing InternalError with the given
// message when it cannot be opened.
void openOrFail(char const* name, char const* failure)
{
    FILE* f = std::fopen(name, "w");
    if (!f)
        throw qvx_2_99_94::InternalError(failure, -1);
    std::fclose(f);
}

} // namespace

// res and res2 each hold three ranked rows; res2 is touched only when resultats_p is 1.
// normaliser_le_spectre scales the spectrum in place before peaks are picked, so the caller's bins
// come back modified.
void F0Config::f0_sur_un_spectre(double time, struct_fft* spectrum, ResultRow* res, ResultRow* res2)
{
    init_resultats(res);
    if (resultats_p == 1)
        init_resultats(res2);
    float const gain = normaliser_le_spectre(spectrum);
    // Peaks are appended to pics[1..n] as bins are scanned upward; construire_histo's early stop
    // and filtrer_les_harmoniques's use of pics[n] as the top frequency assume that rising order.
    int const n = use_peak_salience ? findPics2(spectrum) : trouver_les_pics(spectrum);
    float energie = 0.0f;
    if (use_histo) {
        // energie, the sum of the peaks' dB levels, is the denominator of every histogram score.
        energie = somme_ampl_pics(n);
        if (debug) {
            ecrire_spectre_pics(spectrum, n, pics.data());
            std::fprintf(stderr, "fft: gain %f, nb pics %d energie %f\n", static_cast<double>(gain), n,
                         static_cast<double>(energie));
        }
    }
    // With no peak, slot 0 of each row gets f0_defaut and a zero score, the only output of this
    // frame.
    if (n == 0) {
        for (int r = 0; r < 3; ++r) {
            res[r][0].f0 = f0_defaut;
            if (resultats_p == 1)
                res2[r][0].f0 = f0_defaut;
        }
        return;
    }
    if (use_histo) {
        construire_histo(n);
        sommer_bandes_histo(n);
        if (debug)
            ecrire_histogramme(somme_histo.data());
        // With histo_complet the frame gives a full histogram line instead of ranked results, so
        // res keeps its zeroed state.
        if (histo_complet)
            ecrire_histogramme_bis(time, somme_histo.data(), n, pics.data());
        else
            calcul_scores_harmoniques_max_histo(n, gain, energie, res, res2);
        // Resets only the cells this frame could have written, so the next frame's
        // construire_histo starts from empty cells.
        clear_histo(n);
        return;
    }
    if (use_peak_salience)
        get_peak_salience(spectrum, n);
    estimate_f0(n, pics.data(), res);
    // ampl_reelle is divided by the squared gain, the same correction choix_octave applies to its
    // sums of squared amplitudes.
    if (gain > 0.0f)
        for (int r = 0; r < 3; ++r)
            res[r][0].ampl_reelle /= gain * gain;
}

// Rows are evenly spaced in period, not frequency: k = nb_max_histo - round(histo_scale / f). With
// histo_scale 1000 and nb_max_histo 100, 20 Hz gives m = 50.5 and row 50, and k_to_freq(50) = 1000
// / 50 = 20. Frequencies above freq_maximum go to the last row; zero, negative, NaN and too-low
// frequencies go to row 0.
int F0Config::freq_to_k(float f) const
{
    if (f > freq_maximum)
        return nb_max_histo - 1;
    if (!(f > 0.0f))
        return 0;
    float const m = histo_scale / f + 0.5f;
    if (m > static_cast<float>(nb_max_histo))
        return 0;
    return nb_max_histo - static_cast<int>(m);
}

// Inverse of freq_to_k at row centres; a higher k means a higher frequency.
float F0Config::k_to_freq(int k) const { return histo_scale / static_cast<float>(nb_max_histo - k); }

// For each peak and each h with f0_minimum < freq / h < f0_maximum, writes h into column j of
// every row within freq / h ± (freq / h) * delta_f0 / h. For a 300 Hz peak with delta_f0 0.4, band
// h 1 covers 180 to 420 Hz when the F0 range allows, and band h 2 covers 120 to 180 Hz.
void F0Config::construire_histo(int n)
{
    // L is the row of (1 + delta_f0) * f0_maximum. Each band ends at t * (1 + delta_f0 / h) with t
    // below f0_maximum, so no row above L is ever written; clear_histo and sommer_bandes_histo
    // depend on this.
    int const L = std::min(nb_max_histo, freq_to_k(std::min((1.0f + delta_f0) * f0_maximum, freq_maximum)));
    derniere_ligne_histo = L;
    for (int j = 1; j <= n; ++j) {
        float const freq = pics[j].freq;
        if (freq >= freq_maximum)
            break;
        for (int h = 1;; ++h) {
            float const t = freq / static_cast<float>(h);
            // t falls as h grows, so the first subharmonic at or below f0_minimum ends this peak's
            // loop. Subharmonics still at or above f0_maximum are skipped, since a larger h may
            // bring them into range.
            if (!(t > f0_minimum))
                break;
            if (!(t < f0_maximum))
                continue;
            float const A = t * delta_f0 / static_cast<float>(h);
            int const kLow = freq_to_k(std::max(t - A, f0_minimum));
            int const kHigh = freq_to_k(std::min(t + A, freq_maximum));
            if (verbose)
                std::fprintf(stderr, "HHHH km %d k %d kp %d i %d n %d f %f\n", kLow, freq_to_k(t), kHigh, j, h,
                             static_cast<double>(t));
            for (int k = kLow; k <= kHigh; ++k) {
                int& cell = histoRow(k)[j];
                // A cell is zero only after clear_histo or init_histo, so the first vote simply
                // stores h.
                if (cell == 0) {
                    cell = h;
                    continue;
                }
                // Band h overlaps band h - 1: the row goes to the nearer of the two.
                float const upper = (1.0f + delta_f0 / static_cast<float>(h)) * t;
                // Bottom edge of band h - 1. Together with upper, the top edge of band h, it
                // bounds the overlap; for the 300 Hz peak both edges are 180 Hz.
                float const lower = (1.0f - delta_f0 / static_cast<float>(h - 1)) * freq / static_cast<float>(h - 1);
                float const middle = (upper + lower) / 2.0f;
                float const fk = k_to_freq(k);
                if (verbose) {
                    std::fprintf(stderr, "ATTENTION: recouvrement de la bande %d de l'histogramme\n", k);
                    std::fprintf(stderr, "           pour le pic %d du spectre\n", j);
                    std::fprintf(stderr, "           on choisit n =  %d \n", fk < middle ? h : cell);
                    std::fprintf(stderr, "\tfmax n = %f   fmin n-1 = %f   milieu = %f\n\t   f kc = %f\n",
                                 static_cast<double>(upper), static_cast<double>(lower), static_cast<double>(middle),
                                 static_cast<double>(fk));
                }
                // Rows below middle are nearer band h, the lower band in frequency, so they take
                // h; the other rows keep the value already stored.
                if (fk < middle)
                    cell = h;
            }
        }
    }
}

// Each row i below L sums the dB levels of the peaks that voted for it. With histo_uniforme every
// vote counts in full. Otherwise a vote counts in full in the row holding freq / h, and in the
// band's other rows by 1 - d, where d is the gap between the row's near edge times h and the
// peak's frequency, in units of fi * delta_f0.
void F0Config::sommer_bandes_histo(int n)
{
    int const L = derniere_ligne_histo;
    for (int i = 0; i < nb_max_histo; ++i) {
        if (i >= L) {
            somme_histo[i] = 0.0f;
            continue;
        }
        int const* row = histoRow(i);
        float const fi = k_to_freq(i);
        float sum = 0.0f;
        for (int j = 1; j <= n; ++j) {
            int const h = row[j];
            if (h == 0)
                continue;
            float const a = pics[j].ampl_db;
            if (histo_uniforme) {
                sum += a;
                continue;
            }
            float const freq = pics[j].freq;
            int const g = freq_to_k(freq / static_cast<float>(h));
            if (g == i) {
                sum += a;
                continue;
            }
            // edge is the boundary of row i that faces row g: half a row toward lower frequency
            // when g < i, toward higher frequency otherwise.
            float const edge = histo_scale / (static_cast<float>(nb_max_histo - i) + (g < i ? 0.5f : -0.5f));
            float const d = std::fabs((edge * static_cast<float>(h) - freq) / (fi * delta_f0));
            if (d < 1.0f)
                sum += (1.0f - d) * a;
        }
        somme_histo[i] = sum;
    }
}

// Zeroes columns 0 to n of rows 0 to L, the only cells construire_histo can set for n peaks, then
// resets the last row to 0.
void F0Config::clear_histo(int n)
{
    int const cells = std::min(n + 1, nb_max_pics);
    int const last = std::min(derniere_ligne_histo, nb_max_histo - 1);
    for (int k = 0; k <= last; ++k)
        std::fill_n(histoRow(k), cells, 0);
    derniere_ligne_histo = 0;
}

// Zeroes every cell, unlike clear_histo, which resets only the region one frame can reach.
void F0Config::init_histo()
{
    std::fill(histo.begin(), histo.end(), 0);
    derniere_ligne_histo = 0;
}

// Lists the local maxima of somme_histo in rising row order, each untaken with f0 0. A plateau
// yields both of its ends: sums 1, 3, 3, 2 add rows 1 and 2. Row 0 counts if it is above row 1,
// and the last row if it is above the row before; with fewer than three rows nothing is found.
int F0Config::trouver_les_pics_histo()
{
    int count = 0;
    int const R = nb_max_histo;
    float const* s = somme_histo.data();
    auto add = [&](int k) { pics_histo[count++] = {k, 0.0f}; };
    if (R >= 3) {
        if (s[0] > s[1])
            add(0);
        for (int j = 0; j <= R - 3; ++j)
            if ((s[j] < s[j + 1] && s[j + 1] >= s[j + 2]) || (s[j] == s[j + 1] && s[j + 1] > s[j + 2]))
                add(j + 1);
        if (s[R - 2] < s[R - 1])
            add(R - 1);
    }
    nb_pics_histo = count;
    return count;
}

// Each of the three rows starts from a different histogram peak, because choix_octave marks every
// peak it evaluates as taken and pic_max_histo skips taken peaks.
void F0Config::calcul_scores_harmoniques_max_histo(int n, float gain, float energie, ResultRow* res,
                                                   ResultRow* res2)
{
    trouver_les_pics_histo();
    if (debug) {
        std::fprintf(stderr, "nb_pics_histo:  %d \n", nb_pics_histo);
        openOrFail("SCOREi.g", "erreur d'ouverture du fichier score_i");
        openOrFail("SCOREp.g", "erreur d'ouverture du fichier score_p");
    }
    for (int r = 0; r < 3; ++r) {
        choix_octave(r, n, gain, energie, res, res2);
        if (debug)
            std::fprintf(stderr, "   RESULT: NUM_SCORE %d :  %f ->  %f\n", r, static_cast<double>(res[r][0].f0),
                         static_cast<double>(res[r][0].score));
    }
}

// Index of the strongest untaken histogram peak, the earlier one on ties, or -1 when there is
// none.
int F0Config::pic_max_histo() const
{
    int best = -1;
    for (int p = 0; p < nb_pics_histo; ++p)
        if (pics_histo[p].f0 == 0.0f && (best < 0 || somme_histo[pics_histo[p].k] > somme_histo[pics_histo[best].k]))
            best = p;
    return best;
}

// Index of the histogram peak whose row is nearest to target. The list is in rising row order, so
// the scan stops once the distance grows: for target 50 and peaks at rows 40, 48, 53 and 70, it
// settles on row 48 at distance 2. Returns 0 for an empty list.
int F0Config::chercher_pic(int target) const
{
    int best = 0;
    int dist = target;
    for (int p = 0; p < nb_pics_histo; ++p) {
        int const d = std::abs(pics_histo[p].k - target);
        if (d < dist) {
            best = p;
            dist = d;
        } else if (d > dist) {
            break;
        } else if (p != best && somme_histo[pics_histo[best].k] >= somme_histo[pics_histo[p].k]) {
            // Equally near: the later peak unless the earlier one is weaker.
            best = p;
        }
    }
    // At the end of the list the last one found stays.
    return best;
}

// Least-squares F0 from the row's votes, weighted by linear amplitude: F = sum(a * freq * h) /
// sum(a * h * h), which minimises sum a * (freq - h * F)^2. Peaks at 200 Hz as h 1 and 410 Hz as h
// 2, both of amplitude 1, give 1020 / 5 = 204 Hz. Rows past L and rows with no vote fall back to
// their own frequency.
float F0Config::f0_regression(int k, int n) const
{
    float const fk = k_to_freq(k);
    if (k > derniere_ligne_histo)
        return fk;
    int const* row = histoRow(k);
    float num = 0.0f, den = 0.0f;
    for (int j = 1; j <= n; ++j)
        if (int const h = row[j]) {
            num += pics[j].ampl_lin * pics[j].freq * static_cast<float>(h);
            den += pics[j].ampl_lin * static_cast<float>(h * h);
        }
    if (den == 0.0f)
        return fk;
    return std::clamp(num / den, f0_minimum, f0_maximum);
}

// Sets H[h] to the peak nearest h * f0 among those that voted h in f0's row, and leaves 0, the
// sentinel, where none did. M bounds h: with a top peak at 1000 Hz and f0 200 Hz, M = int(5.5 * 2)
// = 11. Returns the h of the last voter in list order, capped to M - 1, as the count of entries
// 1..count that the callers read. n must be at least 1, since pics[n] gives the top frequency.
int F0Config::filtrer_les_harmoniques(float f0, int n, int* H)
{
    float const top = pics[n].freq;
    int const M = std::min(kMaxHarmonics, static_cast<int>((top / f0 + 0.5f) * 2.0f));
    for (int h = 0; h < M; ++h)
        H[h] = 0;
    int const* row = histoRow(freq_to_k(f0));
    int lastSeen = 0;
    for (int j = 1; j <= n; ++j) {
        int const h = row[j];
        if (h == 0)
            continue;
        lastSeen = h;
        if (h >= M)
            continue;
        float const target = static_cast<float>(h) * f0;
        if (H[h] == 0 || std::fabs(pics[j].freq - target) < std::fabs(pics[H[h]].freq - target))
            H[h] = j;
    }
    return std::max(std::min(lastSeen, M - 1), 0);
}

// Same regression as f0_regression, but over the peaks chosen in H; entries that point at the
// sentinel are skipped by the test on j.
float F0Config::f0_regression_n(float f0, int const* H, int count) const
{
    float num = 0.0f, den = 0.0f;
    for (int h = 1; h <= count; ++h)
        if (int const j = H[h]) {
            num += pics[j].ampl_lin * pics[j].freq * static_cast<float>(h);
            den += pics[j].ampl_lin * static_cast<float>(h * h);
        }
    if (den == 0.0f)
        return f0;
    return std::clamp(num / den, f0_minimum, f0_maximum);
}

// Weight of a harmonic by its deviation x from h * f0, in units of f0: 1 below 0.05, then falling
// as a square to 0 at delta_f0. With delta_f0 0.4, x 0.225 gives ((0.4 - 0.225) / 0.35)^2 = 0.25.
// A missing harmonic has freq 0, so x = h and its weight is 0 whenever delta_f0 is below 1.
float F0Config::coeff_h(float freq, int h, float f0) const
{
    float const x = std::fabs(freq - static_cast<float>(h) * f0) / f0;
    if (x < 0.05f)
        return 1.0f;
    if (x <= delta_f0) {
        float const w = (delta_f0 - x) / (delta_f0 - 0.05f);
        return w * w;
    }
    return 0.0f;
}

float F0Config::amplitude_ponderee(float f0, int const* H, int count) const
{
    float sum = 0.0f;
    for (int h = 1; h <= count; ++h)
        sum += coeff_h(pics[H[h]].freq, h, f0) * pics[H[h]].ampl_db;
    return sum;
}

// Sum of squared linear amplitudes; every missing harmonic adds 1, the sentinel's amplitude
// squared.
float F0Config::amplitude_lineaire_non_ponderee(int const* H, int count) const
{
    float sum = 0.0f;
    for (int h = 1; h <= count; ++h)
        sum += pics[H[h]].ampl_lin * pics[H[h]].ampl_lin;
    return sum;
}

// Frequency of the strongest peak lying strictly between f and f0_maximum, or f0_maximum itself
// when there is none.
float F0Config::freq_max_fft_f(int n, float f) const
{
    float best = f0_maximum;
    float amp = 0.0f;
    bool found = false;
    for (int j = 1; j <= n; ++j)
        if (pics[j].freq > f && pics[j].freq < f0_maximum && (!found || pics[j].ampl_lin > amp)) {
            found = true;
            amp = pics[j].ampl_lin;
            best = pics[j].freq;
        }
    return best;
}

// Fills row r. The strongest untaken histogram peak gives the first candidate, written straight
// into slot 0. Histogram peaks near its multiples 2F, 3F and so on are then evaluated and ranked
// in with classe_resultat. With no untaken peak the row stays zeroed.
void F0Config::choix_octave(int r, int n, float gain, float energie, ResultRow* res, ResultRow* res2)
{
    if (debug)
        std::fprintf(stderr, "------------------------------------------------\n");
    int const p = pic_max_histo();
    if (p < 0)
        return;
    int H[kMaxHarmonics];
    int const k = pics_histo[p].k;
    float const fk = k_to_freq(k);
    // The spectrum was scaled by gain, so e2, a sum of squared amplitudes, is divided by gain
    // squared to bring ampl_reelle back to the input's scale.
    float const g2 = gain * gain;

    // Regression F0, harmonic list, weighted level and irregularity of a histogram peak.
    struct Candidate {
        float f0, score, e2, ap;
        int count;
    };
    // evaluate marks the peak taken by storing its F0 and leaves that candidate's harmonic list in
    // the shared H, so pourcent_harmoniques must follow it before any other evaluate.
    auto evaluate = [&](int peak) {
        float const F = f0_regression(pics_histo[peak].k, n);
        pics_histo[peak].f0 = F;
        int const count = filtrer_les_harmoniques(F, n, H);
        float const Fn = f0_regression_n(F, H, count);
        float const ap = amplitude_ponderee(Fn, H, count);
        float const e2 = amplitude_lineaire_non_ponderee(H, count);
        float const irr = irregularite(Fn, H, count);
        float const score = ap / (irr * energie);
        if (debug)
            std::fprintf(stderr, "\t  a_p %f irrg %f scorei %f \n", static_cast<double>(ap), static_cast<double>(irr),
                         static_cast<double>(score));
        return Candidate{Fn, score, e2, ap, count};
    };

    Candidate const first = evaluate(p);
    if (debug)
        std::fprintf(stderr, "UN CANDIDAT n=1 %f \n", static_cast<double>(first.f0));
    res[r][0] = {first.f0, first.score, first.e2 / g2, first.ap / energie};
    if (resultats_p == 1)
        res2[r][0] = {first.f0, pourcent_harmoniques(H, first.count) * first.ap, first.e2 / g2, first.ap / energie};

    // Multiples are tried up to 1.2 times the frequency of the strongest peak above 0.9 * fk, the
    // row's centre frequency.
    float const fm = freq_max_fft_f(n, 0.9f * fk);
    int const kmax = freq_to_k(1.2f * fm);
    if (debug)
        std::fprintf(stderr, "max_fft: k = %d, f = %f \n", kmax, static_cast<double>(fm));
    // F is the first regression value stored by evaluate, not the refined first.f0.
    float const F = pics_histo[p].f0;
    for (int m = 2;; ++m) {
        float const fmul = static_cast<float>(m) * F;
        if (freq_to_k(fmul) > kmax || fmul > freq_maximum)
            break;
        int const q = chercher_pic(freq_to_k(fmul));
        // No histogram peak is near, or the nearest one was already used by this row or an earlier
        // one, so this multiple yields nothing.
        if (q >= nb_pics_histo || pics_histo[q].f0 != 0.0f)
            continue;
        Candidate const c = evaluate(q);
        // A candidate with no listed harmonic is not ranked, though it stays marked as taken.
        if (c.count == 0)
            continue;
        if (debug)
            std::fprintf(stderr, "UN CANDIDAT n=%d %f\n", m, static_cast<double>(c.f0));
        classe_resultat(res[r], {c.f0, c.score, c.e2 / g2, c.ap / energie});
        if (resultats_p == 1)
            classe_resultat(res2[r], {c.f0, pourcent_harmoniques(H, c.count) * c.ap, c.e2 / g2, c.ap / energie});
    }
}

// Sums, into irrSd, how far harmonic levels sag below chords drawn between harmonics, then returns
// 1 + 2 * irrSd / st, where st is the sum of levels. Levels that never fall below a chord give 1.
// A missing harmonic is placed at h * f0 with level 0. Index 0 of the working buffers is a 0 Hz, 0
// dB anchor.
float F0Config::irregularite(float f0, int const* H, int count)
{
    irrFreq.resize(static_cast<std::size_t>(count + 1));
    irrLevel.resize(static_cast<std::size_t>(count + 1));
    irrFreq[0] = 0.0f;
    irrLevel[0] = 0.0f;
    float st = 0.0f;
    for (int h = 1; h <= count; ++h) {
        float const freq = pics[H[h]].freq;
        irrFreq[h] = freq != 0.0f ? freq : static_cast<float>(h) * f0;
        irrLevel[h] = pics[H[h]].ampl_db;
        st += irrLevel[h];
    }
    irrSd = 0.0f;
    if (count < 2)
        return 1.0f;
    int kg = 0;
    // Harmonics are taken in blocks of ten, each chord running between the block's end harmonics:
    // count 25 gives blocks 0–10, 10–20 and 20–25, and count 20 ends with an empty call on 20–20.
    for (; kg + 10 <= count; kg += 10)
        accumule(kg, kg + 10);
    accumule(kg, count);
    if (debug)
        std::fprintf(stderr, "\t sd: %f st: %f\n", static_cast<double>(irrSd), static_cast<double>(st));
    // Levels all at 0 dB have no irregularity to measure.
    if (!(st > 0.0f))
        return 1.0f;
    return 1.0f + 2.0f * irrSd / st;
}

// Single pass of the chord test between kg and kd: each interior level below the line is raised
// onto it, and its gap is added to irrSd. At least one interior point is needed.
void F0Config::max_et_sommer(int kg, int kd)
{
    if (kd - 2 < kg)
        return;
    float const df = irrFreq[kd] - irrFreq[kg];
    float const slope = df != 0.0f ? (irrLevel[kd] - irrLevel[kg]) / df : 0.0f;
    for (int i = kg + 1; i < kd; ++i) {
        float const line = irrLevel[kg] + (irrFreq[i] - irrFreq[kg]) * slope;
        if (irrLevel[i] <= line) {
            irrSd += line - irrLevel[i];
            irrLevel[i] = line;
        }
    }
}

// Raises each interior level that lies below the chord from kg to kd onto it and adds the gaps to
// irrSd. It then splits at the level furthest above the chord and repeats on both halves, so the
// sag is measured against a chain of chords through the highest levels. Equal end frequencies are
// treated as a flat chord.
void F0Config::accumule(int kg, int kd)
{
    if (kd - 2 < kg)
        return;
    if (verbose)
        std::fprintf(stderr, "rentre dans accumule: kg= %d, kd= %d\n", kg, kd);
    float const df = irrFreq[kd] - irrFreq[kg];
    float const slope = df != 0.0f ? (irrLevel[kd] - irrLevel[kg]) / df : 0.0f;
    int above = -1;
    float excess = 0.0f;
    for (int i = kg + 1; i < kd; ++i) {
        float const line = irrLevel[kg] + (irrFreq[i] - irrFreq[kg]) * slope;
        float const diff = irrLevel[i] - line;
        if (diff <= 0.0f) {
            irrSd -= diff;
            irrLevel[i] = line;
        } else if (above < 0 || diff > excess) {
            above = i;
            excess = diff;
        }
    }
    if (verbose)
        std::fprintf(stderr, "sort de accumule: kg= %d, kd= %d, max= %f\n", kg, kd, static_cast<double>(excess));
    if (above >= 0) {
        accumule(kg, above);
        accumule(above, kd);
    }
}

// Share of the listed harmonics whose dB level reaches harm_thresh times the highest level: levels
// 40, 30 and 0 with harm_thresh 0.5 give a threshold of 20 and a share of 2 / 3. Missing harmonics
// count as 0 dB.
float F0Config::pourcent_harmoniques(int const* H, int count) const
{
    if (count == 0)
        return 0.0f;
    float top = 0.0f;
    for (int h = 1; h <= count; ++h)
        top = std::max(top, pics[H[h]].ampl_db);
    float const threshold = top * harm_thresh;
    int counted = 0;
    for (int h = 1; h <= count; ++h)
        if (pics[H[h]].ampl_db >= threshold)
            ++counted;
    if (debug) {
        std::fprintf(stderr, "ampl +haute harmo : %f \n", static_cast<double>(top));
        std::fprintf(stderr, "ampl seuil harmo : %f \n", static_cast<double>(threshold));
        std::fprintf(stderr, "compteur : %d , nb_max_harmo %d \n", counted, count);
    }
    return static_cast<float>(counted) / static_cast<float>(count);
}

// Inserts result into a five-slot row kept in falling score order, before the first slot that is
// empty or does not score above it, so a tie goes ahead of the older entry. The fifth entry drops
// out, and a result weaker than five filled slots is discarded.
void F0Config::classe_resultat(ResultRow& row, struct_resultats const& result)
{
    for (int s = 0; s < 5; ++s) {
        if (row[s].f0 == 0.0f || row[s].score <= result.score) {
            for (int t = 4; t > s; --t)
                row[t] = row[t - 1];
            row[s] = result;
            return;
        }
    }
}

// An f0 of 0 marks an empty slot, which classe_resultat and the printers test for.
void F0Config::init_resultats(ResultRow* res) { std::memset(res, 0, 3 * sizeof(ResultRow)); }

// Among the first n rows, picks the row whose slot 0 scores highest, the earliest on ties. For n
// of 0 or 1 it returns row 0 with score 0, not that row's score.
void F0Config::max_result(ResultRow const* res, int n, int& index, float& score)
{
    index = 0;
    score = 0.0f;
    if (n <= 1)
        return;
    score = res[0][0].score;
    for (int r = 1; r < n; ++r)
        if (res[r][0].score > score) {
            score = res[r][0].score;
            index = r;
        }
}

} // namespace VelmoraF0
