#pragma once

// The F0 estimator's parameter record and working arrays, with the
// estimation itself: peaks picked from one magnitude spectrum either vote
// into a histogram over candidate F0s laid out uniformly in period (the
// histogram route), or score a grid of candidates (the candidate route).
// Procedural code kept in its own naming; allocation failures throw
// std::bad_alloc and sizes that cannot be allocated throw ParameterError.

#include <cstdio>
#include <vector>

#include "envelope/F0Records.h"

namespace VelmoraF0 {

extern float inv_lg10;

class F0Config {
public:
    struct LocPics {
        float freq;
        float ampl;
    };
    struct NodeInfo {
        int prev;
        float score;
        float ratio;
        float ampl;
    };

    F0Config();
    F0Config(F0Config const&) = delete;
    F0Config& operator=(F0Config const&) = delete;

    // Every parameter back to its default (not the arrays).
    void resetParams();
    void complete_initialisations();
    void f0_alloc();
    void f0_desalloc();
    F0Config* get_param_p() { return this; }
    int* get_flag_p() { return &debug; }

    // One spectrum (rescaled in place): res, and res2 when resultats_p is 1.
    void f0_sur_un_spectre(double time, struct_fft* spectrum, ResultRow* res, ResultRow* res2);

    // Spectrum and peaks.
    float normaliser_le_spectre(struct_fft* spectrum);
    float maximum_du_spectre(struct_fft const* spectrum);
    void seuillage_du_spectre(struct_fft* spectrum, float gain);
    int trouver_les_pics(struct_fft const* spectrum);
    int findPics2(struct_fft const* spectrum);
    // The cubic through (0, y0) .. (3, y3): abscissa and value of its maximum in extremum[0], extremum[2].
    void lagrange(float y0, float y1, float y2, float y3);
    void get_peak_salience(struct_fft const* spectrum, int n);
    float somme_ampl_pics(int n) const;

    // Histogram route.
    int freq_to_k(float f) const;
    float k_to_freq(int k) const;
    void construire_histo(int n);
    void sommer_bandes_histo(int n);
    void clear_histo(int n);
    void init_histo();
    int trouver_les_pics_histo();
    void calcul_scores_harmoniques_max_histo(int n, float gain, float energie, ResultRow* res, ResultRow* res2);
    void choix_octave(int row, int n, float gain, float energie, ResultRow* res, ResultRow* res2);
    int pic_max_histo() const;
    int chercher_pic(int k) const;
    float f0_regression(int k, int n) const;
    int filtrer_les_harmoniques(float f0, int n, int* harmonics);
    float f0_regression_n(float f0, int const* harmonics, int count) const;
    float coeff_h(float freq, int h, float f0) const;
    float amplitude_ponderee(float f0, int const* harmonics, int count) const;
    float amplitude_lineaire_non_ponderee(int const* harmonics, int count) const;
    float irregularite(float f0, int const* harmonics, int count);
    void accumule(int kg, int kd);
    void max_et_sommer(int kg, int kd);
    float pourcent_harmoniques(int const* harmonics, int count) const;
    float freq_max_fft_f(int n, float f) const;
    static void classe_resultat(ResultRow& row, struct_resultats const& result);
    static void init_resultats(ResultRow* res);
    static void max_result(ResultRow const* res, int n, int& index, float& score);

    // Candidate route.
    void estimate_f0(int n, struct_pics* peaks, ResultRow* res);

    // Stand-alone remains (no caller in the library).
    void lecture_ligne_commande(int argc, char** argv);
    static void f0usage();
    FILE* ouverture_fichier_binaire(char const* path, char const* mode);
    void ouverture_fichiers_resultats();
    void fermeture_fichiers_resultats();
    std::vector<struct_fft> allocation_memoire_fft() const;
    int lire_un_spectre(struct_fft* spectrum);
    void sauter_n_spectres(int n);
    void ecrire_resultats(double time, ResultRow const* res, ResultRow const* res2);
    static void affiche_resultats(ResultRow const* res);
    void ecrire_spectre_pics(struct_fft const* spectrum, int n, struct_pics const* peaks);
    void ecrire_histogramme(float const* sums);
    void ecrire_histogramme_bis(double time, float const* sums, int n, struct_pics const* peaks);
    void print_harmo(struct_pics const* peaks, int count, int const* harmonics) const;
    void test_lect_param() const;
    void test_init_param() const;

    float freq_ech;
    int fftsize;
    int nb_pts_fft;
    int nb_pts_fenetre;
    float pas_freq;
    int intervalle_fft;
    int nb_max_pics;
    float seuil_normalisation_inv;
    float harm_thresh;
    float seuil_moyenne;
    int nb_pts_moyenne;
    int nb_max_histo;
    float freq_maximum;
    float f0_ana_min;
    float f0_minimum;
    float f0_maximum;
    float f0_defaut;
    float subdivision;
    float delta_f0;
    int k_min;
    int k_max;
    float histo_scale;
    int debut;
    int fin;
    int histo_uniforme;
    float spec_match_weight;
    float env_dif_weight;
    float centroid_pos_norm;
    int best_score_count;
    int use_iprimes;
    float iprimes_weight;
    int use_diff_stat;
    float diff_stat_weight;
    int use_viterbi;
    float df_std;
    float max_abs_freq_dif;
    float viterbi_param3;
    float pre_process_exp;
    float anti_harmonic_peak_weight;
    float primes_weight_exp;
    float primes_erb_freq_ctrl;
    int debug;
    int verbose;
    int entreestd;
    int sortiestd;
    int resultats_p;
    int temps_vocodeur;
    int version_longue;
    int f0min_variable;
    int f0max_variable;
    int histo_complet;
    int use_histo;
    int use_peak_salience;
    int sortie_sdif;
    float extremum[5] = {0, 0, 0, 0, 0};

    // Working arrays, sized by f0_alloc.
    std::vector<LocPics> locPics;
    std::vector<NodeInfo> nodes;
    std::vector<struct_pics> pics;
    std::vector<int> histo;  // nb_max_histo rows of nb_max_pics cells
    std::vector<float> somme_histo;
    std::vector<struct_pics_histo> pics_histo;
    int nb_pics_histo = 0;
    int derniere_ligne_histo = 0;

    // The irregularity's working list: frequency and level of harmonics 0 .. n.
    std::vector<float> irrFreq;
    std::vector<float> irrLevel;
    float irrSd = 0.0f;

    char fichier_fft[512] = {};
    char fichier_resultats[512] = {};
    char fichier_f0min[512] = {};
    char fichier_f0max[512] = {};

private:
    int* histoRow(int k) { return histo.data() + static_cast<long>(k) * nb_max_pics; }
    int const* histoRow(int k) const { return histo.data() + static_cast<long>(k) * nb_max_pics; }

    struct Files {
        ~Files();
        FILE* spectra = nullptr;
        FILE* results = nullptr;
        FILE* results2 = nullptr;
    } files;
};

// Evaluators of the candidate route: the score of candidate c (smaller is better).
float eval_f0_cand(F0Config& cfg, float c, F0Config::LocPics** start, F0Config::LocPics* end, float S1, float invS1,
                   float invRootS2, float cs, float e);
float eval_f0_iprimes(F0Config& cfg, float c, F0Config::LocPics** start, F0Config::LocPics* end, float norm);
float eval_f0_diff_stat(F0Config& cfg, float c, F0Config::LocPics** start, F0Config::LocPics* end, float norm);
float eval_f0_viterbi_match(F0Config& cfg, float c, F0Config::LocPics** start, F0Config::LocPics* end, float norm);

// The parabola through three values (through their logarithms when all are
// positive): the vertex's offset from the middle and its value.
void interpol2(float xl, float xc, float xr, float& offset, float& value);

} // namespace VelmoraF0
