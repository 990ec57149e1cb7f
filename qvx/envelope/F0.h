/*
 * Holds one F0Config through a unique pointer and passes parameter setting, parameter reading and
 * the per-spectrum analysis on to it, converting doubles to the config's float fields. Default
 * construction leaves the pointer empty, and every inline member dereferences it, so a config must
 * be in place before any of them runs. Parameters are set first. Then completeInitialisations
 * derives the histogram and peak counts from them, and only after that adjustArrays sizes the
 * working arrays by those counts; f0_sur_un_spectre comes after both.
 */
#pragma once

// The handle through which the F0 analysis sets and reads the estimator's
// configuration and runs it on one spectrum.

#include <memory>

#include "envelope/F0Config.h"

namespace VelmoraF0 {

class F0 {
public:
    F0() = default;
    // Copying is refused because the wrapper alone owns its config through the unique pointer.
    F0(F0 const&) = delete;
    F0& operator=(F0 const&) = delete;

    void initConfig();
    void resetParams() { mConfig->resetParams(); }
    // Must run after the sampling rate, FFT size and frequency limits are set and before
    // adjustArrays, which allocates by the row and peak counts computed here.
    void completeInitialisations() { mConfig->complete_initialisations(); }
    void adjustArrays() { mConfig->f0_alloc(); }

    void setSRateParam(double sr) { mConfig->freq_ech = static_cast<float>(sr); }
    void setFFTSizeParam(int fft, int bins);
    void setFreqParams(double anaMax, double f0min, double f0max, double anaMin);
    double getF0Min() const { return mConfig->f0_minimum; }
    double getF0Max() const { return mConfig->f0_maximum; }
    double getF0AnaMax() const { return mConfig->freq_maximum; }
    double getF0AnaMin() const { return mConfig->f0_ana_min; }
    void setHarmThreshParam(double v) { mConfig->harm_thresh = static_cast<float>(v); }
    double getHarmThreshParam() const { return mConfig->harm_thresh; }
    void setSubDivParam(double v) { mConfig->subdivision = static_cast<float>(v); }
    void setDelta_f0Param(float v) { mConfig->delta_f0 = v; }
    void setAmpThreshParam(double dB);
    double getAmpThreshParam() const;
    void setUseHistoFlag(bool on) { mConfig->use_histo = on; }
    // The config keeps its flags as int, so any nonzero value reads as on.
    bool getUseHistoFlag() const { return mConfig->use_histo != 0; }
    void setUsePeakSalience(bool on) { mConfig->use_peak_salience = on; }
    bool getUsePeakSalience() const { return mConfig->use_peak_salience != 0; }
    void setDebugFlag(bool on) { mConfig->debug = on; }
    void setVerboseFlag(bool on) { mConfig->verbose = on; }

    void setScoreParams(double spectrum, double env, double centroid, unsigned long count, double exp);
    void setDIPParams(double iprimes, double diffstat, double exp, double anti, double wexp, double erb,
                      unsigned long count);
    void setViterbiparams(double dfstd, double maxdif, double third, double wexp, unsigned long count);
    double getSpecMatchWeight() const { return mConfig->spec_match_weight; }
    double getEnvDifWeight() const { return mConfig->env_dif_weight; }
    double getCentroidPosNorm() const { return mConfig->centroid_pos_norm; }
    double getPrimesWeightExp() const { return mConfig->primes_weight_exp; }
    double getPrimesErbFreqCtrl() const { return mConfig->primes_erb_freq_ctrl; }
    int getBestScoreCount() const { return mConfig->best_score_count; }
    // True when difference statistics or prime-harmonic matching is on; the candidate score then
    // blends those instead of the spectral-match mix.
    bool getIsDIP() const { return mConfig->use_iprimes || mConfig->use_diff_stat; }
    // A weight whose flag is off reads as 0, whatever value is stored.
    double getIPrimesWeight() const { return mConfig->use_iprimes ? mConfig->iprimes_weight : 0.0; }
    double getDiffStatWeight() const { return mConfig->use_diff_stat ? mConfig->diff_stat_weight : 0.0; }

    void f0_sur_un_spectre(double time, struct_fft* spectrum, ResultRow* res, ResultRow* res2)
    {
        mConfig->f0_sur_un_spectre(time, spectrum, res, res2);
    }
    void test_init_param() const { mConfig->test_init_param(); }
    // Gives direct access to the record, for parameters that have no setter here.
    F0Config& config() { return *mConfig; }

private:
    std::unique_ptr<F0Config> mConfig;
};

} // namespace VelmoraF0
