/*
 * Gives the estimator's parameter record its defaults, derives the frequency step, bin limits and
 * histogram size from them, and sizes the working arrays. The order of calls is resetParams (run
 * by the constructor), then any parameter changes, then complete_initialisations, then f0_alloc,
 * which reads the nb_max_histo and nb_max_pics that complete_initialisations sets. Sizes that
 * cannot form a histogram are reported as ParameterError.
 */
#include "envelope/F0Config.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <new>
#include <string>

#include "grelm/QVXError.h"

namespace VelmoraF0 {

// This is 1/ln 10, used by the ERB factor of the prime weighting.
float inv_lg10 = static_cast<float>(1.0 / std::log(10.0));

F0Config::F0Config() { resetParams(); }

// Closes the spectrum and result files the record holds, but leaves the standard streams open.
F0Config::Files::~Files()
{
    for (FILE* f : {spectra, results, results2})
        if (f && f != stdin && f != stdout)
            std::fclose(f);
}

void F0Config::resetParams()
{
    freq_ech = 16000.0f;
    fftsize = 0;
    nb_pts_fft = 512;
    nb_pts_fenetre = 0;
    // 15.625 is 16000 over (512/2)*4, the same step that complete_initialisations derives from
    // these defaults.
    pas_freq = 15.625f;
    intervalle_fft = 64;
    nb_max_pics = 256;
    seuil_normalisation_inv = 316.22777f;
    harm_thresh = 0.3f;
    seuil_moyenne = -10.0f;
    nb_pts_moyenne = 25;
    nb_max_histo = 0;
    freq_maximum = 0.0f;
    f0_ana_min = -1.0f;
    f0_minimum = 50.0f;
    f0_maximum = 200.0f;
    f0_defaut = 0.0f;
    subdivision = 2.0f;
    delta_f0 = 0.4f;
    k_min = 0;
    k_max = 0;
    histo_scale = 0.0f;
    debut = 1;
    fin = 2147483647;
    histo_uniforme = 0;
    spec_match_weight = 0.26f;
    env_dif_weight = 0.14f;
    centroid_pos_norm = -1.0f;
    best_score_count = 1;
    use_iprimes = 0;
    iprimes_weight = 1.0f;
    use_diff_stat = 0;
    diff_stat_weight = 1.0f;
    use_viterbi = 0;
    df_std = 0.3f;
    max_abs_freq_dif = 0.9f;
    viterbi_param3 = 0.0f;
    pre_process_exp = -1.0f;
    anti_harmonic_peak_weight = 1.0f;
    primes_weight_exp = 0.5f;
    primes_erb_freq_ctrl = 229.0f;
    debug = 0;
    verbose = 0;
    entreestd = 1;
    sortiestd = 1;
    resultats_p = 0;
    temps_vocodeur = 0;
    version_longue = 0;
    f0min_variable = 0;
    f0max_variable = 0;
    histo_complet = 0;
    use_histo = 1;
    use_peak_salience = 0;
    sortie_sdif = 0;
}

namespace {

// Puts the row and cell counts into the message and throws with code -1.
[[noreturn]] void refuseHistogram(double rows, double cells)
{
    char text[256];
    std::snprintf(text, sizeof text,
                  "f0 histogram of %.0f rows by %.0f cells cannot be allocated: lower the subdivision \"sub\" or "
                  "raise the F0 minimum \"fm\"\n",
                  rows, cells);
    throw qvx_2_99_94::ParameterError(text, -1);
}

} // namespace

void F0Config::complete_initialisations()
{
    // A zero fftsize falls back to twice nb_pts_fft; the defaults give 16000/1024 = 15.625 Hz.
    pas_freq = freq_ech / static_cast<float>(fftsize != 0 ? fftsize : (nb_pts_fft / 2) * 4);
    // Without an analysis minimum, the lowest bin sits at a quarter of the F0 minimum:
    // 50*0.25/15.625 = 0.8, which gives bin 0.
    k_min = static_cast<int>(std::floor(f0_ana_min > 0.0f ? f0_ana_min / pas_freq : f0_minimum * 0.25f / pas_freq));
    if (freq_maximum == 0.0f)
        freq_maximum = freq_ech / 2.0f;
    k_max = static_cast<int>(std::floor(freq_maximum / pas_freq));
    // With the defaults, Nyquist 8000 Hz times subdivision 2 gives 16000, and 16000/50 rounds to
    // 320 rows.
    histo_scale = freq_maximum * subdivision;
    // The row count is converted to int here: a count beyond int (or a
    // minimum of 0) cannot be a histogram.
    double const rows = static_cast<double>(histo_scale / f0_minimum) + 0.5;
    // The negated tests also refuse NaN; a zero F0 minimum gives an infinite count and a negative
    // one a negative count.
    if (!(rows < INT_MAX) || !(rows >= 0.0))
        refuseHistogram(rows, nb_pts_fft / 2);
    nb_max_histo = static_cast<int>(histo_scale / f0_minimum + 0.5f);
    // Each histogram row has one cell per possible peak, which is half the FFT points.
    nb_max_pics = nb_pts_fft / 2;
    if (debut < 1)
        debut = 1;
    if (debug)
        std::fprintf(stderr, "nb points histo = %d\n", nb_max_histo);
}

void F0Config::f0_alloc()
{
    // Earlier arrays are released first, so a repeated call starts from empty storage.
    f0_desalloc();
    int const peaks = std::max(nb_max_pics, 0);
    pics.assign(static_cast<std::size_t>(peaks), struct_pics{});
    locPics.reserve(static_cast<std::size_t>(peaks));
    int const rows = std::max(nb_max_histo, 0);
    if (use_histo) {
        // The product is counted in double so it cannot overflow before the test; the defaults
        // give 320*256 = 81920 cells.
        double const cells = static_cast<double>(rows) * peaks;
        if (cells > INT_MAX)
            refuseHistogram(rows, peaks);
        try {
            histo.assign(static_cast<std::size_t>(cells), 0);
        } catch (std::bad_alloc const&) {
            // An allocation failure is reported the same way as an oversized count.
            refuseHistogram(rows, peaks);
        }
        somme_histo.assign(static_cast<std::size_t>(rows), 0.0f);
    }
    pics_histo.assign(static_cast<std::size_t>(rows), struct_pics_histo{});
    // locPics and the irregularity lists only get capacity here, and f0_desalloc leaves them
    // alone.
    irrFreq.reserve(1025);
    irrLevel.reserve(1025);
    nb_pics_histo = 0;
    derniere_ligne_histo = 0;
}

void F0Config::f0_desalloc()
{
    // Swapping with an empty vector releases the capacity, which clear would keep.
    std::vector<struct_pics>().swap(pics);
    std::vector<int>().swap(histo);
    std::vector<float>().swap(somme_histo);
    std::vector<struct_pics_histo>().swap(pics_histo);
}

} // namespace VelmoraF0
