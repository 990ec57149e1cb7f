/*
 * Fills the estimator's F0Config with FFT sizes, frequency limits, an amplitude threshold and one
 * of three scoring setups. initConfig must run first, because every setter writes through mConfig.
 * setScoreParams, setDIPParams and setViterbiparams each rewrite the use_iprimes, use_diff_stat
 * and use_viterbi switches, so the last one called decides the scoring.
 */
#include "envelope/F0.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace VelmoraF0 {

namespace {

// Keeps the candidate count within 1 to 3: 0 gives 1 and 7 gives 3.
int candidateCount(unsigned long count) { return static_cast<int>(std::clamp<unsigned long>(count, 1, 3)); }

} // namespace

void F0::initConfig() { mConfig = std::make_unique<F0Config>(); }

void F0::setFFTSizeParam(int fft, int bins)
{
    mConfig->fftsize = fft;
    mConfig->nb_pts_fft = bins;
}

void F0::setFreqParams(double anaMax, double f0min, double f0max, double anaMin)
{
    mConfig->freq_maximum = static_cast<float>(anaMax);
    mConfig->f0_minimum = static_cast<float>(f0min);
    mConfig->f0_maximum = static_cast<float>(f0max);
    mConfig->f0_ana_min = static_cast<float>(anaMin);
}

void F0::setAmpThreshParam(double dB)
{
    // The factor makes exp give 10^(dB/20), the linear amplitude that getAmpThreshParam turns back
    // into dB; -60 dB stores 0.001.
    mConfig->seuil_normalisation_inv = static_cast<float>(std::exp(dB * 0.11512925464970002));
}

double F0::getAmpThreshParam() const
{
    double const v = mConfig->seuil_normalisation_inv;
    // Values under 1e-20, zero included, report 0 dB instead of a huge negative log.
    return v >= 1e-20 ? 20.0 * std::log10(v) : 0.0;
}

void F0::setScoreParams(double spectrum, double env, double centroid, unsigned long count, double exp)
{
    F0Config& c = *mConfig;
    c.spec_match_weight = static_cast<float>(spectrum);
    c.env_dif_weight = static_cast<float>(env);
    c.centroid_pos_norm = static_cast<float>(centroid);
    c.pre_process_exp = static_cast<float>(exp);
    c.use_iprimes = 0;
    c.iprimes_weight = 1.0f;
    c.use_diff_stat = 0;
    c.diff_stat_weight = 1.0f;
    c.use_viterbi = 0;
    c.best_score_count = candidateCount(count);
}

void F0::setDIPParams(double iprimes, double diffstat, double exp, double anti, double wexp, double erb,
                      unsigned long count)
{
    F0Config& c = *mConfig;
    c.use_iprimes = iprimes > 0.0;
    c.iprimes_weight = static_cast<float>(iprimes);
    c.use_diff_stat = diffstat > 0.0;
    c.diff_stat_weight = static_cast<float>(diffstat);
    c.pre_process_exp = static_cast<float>(exp);
    c.anti_harmonic_peak_weight = static_cast<float>(anti);
    // The check runs after the weights are written, so a throw leaves them in the config.
    if (!c.use_iprimes && !c.use_diff_stat)
        throw std::runtime_error("F0::setDIPr at least one of the weights for iprimes and freq_diff_stat has to be > 0");
    c.use_viterbi = 0;
    c.primes_weight_exp = static_cast<float>(wexp);
    c.primes_erb_freq_ctrl = static_cast<float>(erb);
    c.best_score_count = candidateCount(count);
}

void F0::setViterbiparams(double dfstd, double maxdif, double third, double wexp, unsigned long count)
{
    F0Config& c = *mConfig;
    // Viterbi scoring turns both prime and statistics scoring off and resets their weights to 1.
    c.use_iprimes = 0;
    c.iprimes_weight = 1.0f;
    c.use_diff_stat = 0;
    c.diff_stat_weight = 1.0f;
    c.use_viterbi = 1;
    c.df_std = static_cast<float>(dfstd);
    c.max_abs_freq_dif = static_cast<float>(maxdif);
    c.viterbi_param3 = static_cast<float>(third);
    c.primes_weight_exp = static_cast<float>(wexp);
    c.best_score_count = candidateCount(count);
}

} // namespace VelmoraF0
