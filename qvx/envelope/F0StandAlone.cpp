// The remains of the estimator's stand-alone program: option parser, usage,
// spectrum files, result and debug printers. Nothing in the library calls
// them; where the program ended the process, they throw KernelExit with its
// status instead.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "envelope/F0Config.h"
#include "grelm/QVXError.h"

namespace VelmoraF0 {

namespace {

// Prints text to stderr, then throws KernelExit carrying the status and the same text.
[[noreturn]] void leave(int status, std::string const& text)
{
    std::fputs(text.c_str(), stderr);
    throw qvx_2_99_94::KernelExit(status, text);
}

// Copies at most 511 characters and always terminates, so a longer path is cut short instead of
// overrunning the 512-byte field.
void copyName(char (&to)[512], char const* from)
{
    std::strncpy(to, from, sizeof to - 1);
    to[sizeof to - 1] = '\0';
}

// Double-precision counterpart of the peak finder's helper, used for printing.
double decibels(float a) { return a >= 1e-20f ? 20.0 * std::log10(static_cast<double>(a)) : 0.0; }

} // namespace

void F0Config::f0usage()
{
    std::fputs("usage: f0  -[hdvo[io]f[emMd]tiNbes[pnmh]njlFUpPL]\n"
               "\t-h           cette aide\n"
               "\t-d           mode debug\n"
               "\t-v           mode verbeux\n"
               "\t-oi fichier  fichier des spectres (entree standard par defaut)\n"
               "\t-oo fichier  fichier des resultats (sortie standard par defaut)\n"
               "\t-fe freq     frequence d'echantillonnage\n"
               "\t-fm freq     f0 minimum\n"
               "\t-fM freq     f0 maximum\n"
               "\t-fvm fichier f0 minimum variable\n"
               "\t-fvM fichier f0 maximum variable\n"
               "\t-fd freq     f0 par defaut\n"
               "\t-t n         nombre de points de la fft\n"
               "\t-i n         intervalle entre deux fft\n"
               "\t-N n         taille de la fenetre\n"
               "\t-b n         premier spectre\n"
               "\t-e n         dernier spectre\n"
               "\t-sn dB       seuil de normalisation (50 dB)\n"
               "\t-sh v        seuil des harmoniques\n"
               "\t-sm v        seuil de moyenne\n"
               "\t-n n         nombre de points de moyenne\n"
               "\t-j v         subdivision de l'histogramme (2)\n"
               "\t-l v         tolerance sur f0 (0.4)\n"
               "\t-F freq      frequence maximum d'analyse\n"
               "\t-U           histogramme uniforme\n"
               "\t-H           histogramme complet\n"
               "\t-L           version longue des resultats\n"
               "\t-P           temps du vocodeur de phase\n"
               "\t-S           sortie sdif\n"
               "\t-p           second fichier de resultats\n",
               stderr);
}

// Reads options into the configuration. Fewer than two arguments, any argument not starting with
// '-', or -h print the usage and throw KernelExit 0; an unknown option or a missing value throws
// with status -1. Single-letter options test only the second character, so -t and -tx act alike.
// Values go through atoi or atof, which give 0 for text that is not a number.
void F0Config::lecture_ligne_commande(int argc, char** argv)
{
    if (argc < 2) {
        f0usage();
        throw qvx_2_99_94::KernelExit(0, "usage");
    }
    // Returns the next argument as the option's value and moves i past it, so the main loop does
    // not read the value as an option.
    auto value = [&](int& i) -> char const* {
        if (i + 1 >= argc)
            leave(-1, std::string("erreur: mauvais argument ") + argv[i] + "\n");
        return argv[++i];
    };
    for (int i = 1; i < argc; ++i) {
        char const* a = argv[i];
        if (a[0] != '-') {
            f0usage();
            throw qvx_2_99_94::KernelExit(0, "usage");
        }
        char bad[64];
        switch (a[1]) {
        case 'f':
            // The -f options are matched on the whole string, so -fmx is rejected rather than
            // taken as -fm.
            if (!std::strcmp(a, "-fe"))
                freq_ech = static_cast<float>(std::atof(value(i)));
            else if (!std::strcmp(a, "-fm"))
                f0_minimum = static_cast<float>(std::atof(value(i)));
            else if (!std::strcmp(a, "-fM"))
                f0_maximum = static_cast<float>(std::atof(value(i)));
            else if (!std::strcmp(a, "-fd"))
                f0_defaut = static_cast<float>(std::atof(value(i)));
            else if (!std::strcmp(a, "-fvm")) {
                copyName(fichier_f0min, value(i));
                f0min_variable = 1;
                std::fprintf(stderr, "variable f0 min\n");
            } else if (!std::strcmp(a, "-fvM")) {
                copyName(fichier_f0max, value(i));
                f0max_variable = 1;
                std::fprintf(stderr, "variable f0 max\n");
            } else {
                // For the -fv family the letter reported is the fourth character, the one after
                // 'v'.
                std::snprintf(bad, sizeof bad, a[2] == 'v' ? "erreur: mauvais argument -fv%c\n"
                                                            : "erreur: mauvais argument -f%c\n",
                              a[2] == 'v' ? a[3] : a[2]);
                leave(-1, bad);
            }
            break;
        case 'o':
            if (!std::strcmp(a, "-oi")) {
                copyName(fichier_fft, value(i));
                entreestd = 0;
            } else if (!std::strcmp(a, "-oo")) {
                copyName(fichier_resultats, value(i));
                sortiestd = 0;
            } else {
                std::snprintf(bad, sizeof bad, "erreur: mauvais argument -o%c\n", a[2]);
                leave(-1, bad);
            }
            break;
        case 's':
            // The -sn value is given in dB and stored as a linear ratio: 50 gives 10^(50 / 20),
            // about 316.2.
            if (!std::strcmp(a, "-sn"))
                seuil_normalisation_inv = static_cast<float>(std::pow(10.0, std::atof(value(i)) / 20.0));
            else if (!std::strcmp(a, "-sh"))
                harm_thresh = static_cast<float>(std::atof(value(i)));
            else if (!std::strcmp(a, "-sm"))
                seuil_moyenne = -static_cast<float>(std::atof(value(i)));
            else if (!std::strcmp(a, "-sp"))
                std::fprintf(stderr, "attention parameter -p did never do anything and has been removed to reduce "
                                     "confusion\n");
            else {
                std::snprintf(bad, sizeof bad, "erreur: mauvais argument -s%c\n", a[2]);
                leave(-1, bad);
            }
            break;
        case 't': nb_pts_fft = std::atoi(value(i)); break;
        case 'i': intervalle_fft = std::atoi(value(i)); break;
        case 'N': nb_pts_fenetre = std::atoi(value(i)); break;
        case 'b': debut = std::atoi(value(i)); break;
        case 'e': fin = std::atoi(value(i)); break;
        case 'n': nb_pts_moyenne = std::atoi(value(i)); break;
        case 'j': subdivision = static_cast<float>(std::atof(value(i))); break;
        case 'l': delta_f0 = static_cast<float>(std::atof(value(i))); break;
        case 'F': freq_maximum = static_cast<float>(std::atof(value(i))); break;
        case 'U': histo_uniforme = 1; break;
        case 'H': histo_complet = 1; break;
        case 'L': version_longue = 1; break;
        case 'P': temps_vocodeur = 1; break;
        case 'S': sortie_sdif = 1; break;
        case 'p': resultats_p = 1; break;
        case 'd': debug = 1; break;
        case 'v': verbose = 1; break;
        case 'h':
            f0usage();
            throw qvx_2_99_94::KernelExit(0, "usage");
        default:
            std::snprintf(bad, sizeof bad, "erreur: mauvais argument -%c\n", a[1]);
            leave(-1, bad);
        }
    }
}

// Appends 'b' to mode for binary access; failure ends through leave with status -1.
FILE* F0Config::ouverture_fichier_binaire(char const* path, char const* mode)
{
    std::string const binary = std::string(mode) + "b";
    FILE* f = std::fopen(path, binary.c_str());
    if (!f)
        leave(-1, std::string("erreur d'ouverture du fichier ") + path);
    return f;
}

void F0Config::ouverture_fichiers_resultats()
{
    if (sortiestd) {
        files.results = stdout;
    } else if (!(files.results = std::fopen(fichier_resultats, "w"))) {
        leave(-1, std::string("erreur d'ouverture du fichier resulti '") + fichier_resultats + "'\n");
    }
    if (resultats_p && !(files.results2 = std::fopen("RESULTp.g", "w")))
        leave(-1, "erreur d'ouverture du fichier resultp");
}

// Closes whatever is open apart from stdout and nulls both pointers, so a repeated call does
// nothing and the writers skip null files.
void F0Config::fermeture_fichiers_resultats()
{
    for (FILE** f : {&files.results, &files.results2}) {
        if (*f && *f != stdout)
            std::fclose(*f);
        *f = nullptr;
    }
}

// One zeroed bin per FFT point; a negative count gives an empty vector.
std::vector<struct_fft> F0Config::allocation_memoire_fft() const
{
    return std::vector<struct_fft>(static_cast<std::size_t>(std::max(nb_pts_fft, 0)), struct_fft{0.0f, 0.0f});
}

// Opens the spectrum source on first use, then reads nb_pts_fft raw floats in host byte order into
// the amplitudes, leaving phase as it was. Returns 0 on a short read, including the end of input,
// after the bins read so far have been overwritten; otherwise returns 1.
int F0Config::lire_un_spectre(struct_fft* spectrum)
{
    if (!files.spectra)
        files.spectra = entreestd ? stdin : ouverture_fichier_binaire(fichier_fft, "r");
    for (int i = 0; i < nb_pts_fft; ++i) {
        float a;
        if (std::fread(&a, sizeof a, 1, files.spectra) != 1) {
            std::fprintf(stderr, "erreur: lecture du fichier fft\n");
            return 0;
        }
        spectrum[i].ampl = a;
    }
    return 1;
}

void F0Config::sauter_n_spectres(int n)
{
    if (!files.spectra)
        files.spectra = entreestd ? stdin : ouverture_fichier_binaire(fichier_fft, "r");
    // Moves forward by n whole spectra of nb_pts_fft floats: n 3 with 1024 points skips 12288
    // bytes when a float is 4 bytes.
    std::fseek(files.spectra, static_cast<long>(n) * nb_pts_fft * static_cast<long>(sizeof(float)), SEEK_CUR);
}

// Each table prints slot 0 of its best-scoring row. The long form gives f0, score, ampl_reelle and
// coeff_bon_pitch, and the short form only time and f0. With histo_complet the short form prints
// nothing, because ecrire_histogramme_bis has already written the line.
void F0Config::ecrire_resultats(double time, ResultRow const* res, ResultRow const* res2)
{
    auto write = [&](FILE* f, ResultRow const* table) {
        if (!f)
            return;
        int row;
        float score;
        // An all-empty table yields row 0, so its zero f0 is printed.
        max_result(table, 3, row, score);
        struct_resultats const& r = table[row][0];
        if (version_longue)
            std::fprintf(f, "%f  %f %f %f %f\n", time, static_cast<double>(r.f0), static_cast<double>(r.score),
                         static_cast<double>(r.ampl_reelle), static_cast<double>(r.coeff_bon_pitch));
        else if (!histo_complet)
            std::fprintf(f, "%f  %f\n", time, static_cast<double>(r.f0));
    };
    write(files.results, res);
    if (resultats_p)
        write(files.results2, res2);
    if (debug) {
        std::fprintf(stderr, "----------------------------------\n");
        affiche_resultats(res);
    }
}

// Prints each non-empty row and its non-empty slots.
void F0Config::affiche_resultats(ResultRow const* res)
{
    for (int r = 0; r < 3; ++r) {
        if (res[r][0].f0 == 0.0f)
            continue;
        std::fprintf(stderr, "\nnum score %d\n\nnum   f0      score       ampl_reelle coeff_bon_pitch\n", r);
        for (int s = 0; s < 5; ++s)
            if (res[r][s].f0 != 0.0f)
                std::fprintf(stderr, " %d %f %f %f %f\n", s, static_cast<double>(res[r][s].f0),
                             static_cast<double>(res[r][s].score), static_cast<double>(res[r][s].ampl_reelle),
                             static_cast<double>(res[r][s].coeff_bon_pitch));
    }
}

// Writes FFT.g: the dB level of each bin by bin index, then two points per peak, at 0 and at its
// level, which draws each peak as a stem at its frequency in Hz.
void F0Config::ecrire_spectre_pics(struct_fft const* spectrum, int n, struct_pics const* peaks)
{
    FILE* f = std::fopen("FFT.g", "w");
    if (!f)
        throw qvx_2_99_94::InternalError("erreur d'ouverture du fichier fft", -1);
    for (int i = 0; i < nb_pts_fft; ++i)
        std::fprintf(f, "%d %f\n", i, decibels(spectrum[i].ampl));
    for (int j = 1; j <= n; ++j) {
        std::fprintf(f, "%f   %f\n", static_cast<double>(peaks[j].freq), 0.0);
        std::fprintf(f, "%f   %f\n", static_cast<double>(peaks[j].freq), static_cast<double>(peaks[j].ampl_db));
    }
    std::fclose(f);
}

// Writes HISTO.g with each row's index, centre frequency and sum.
void F0Config::ecrire_histogramme(float const* sums)
{
    FILE* f = std::fopen("HISTO.g", "w");
    if (!f)
        throw qvx_2_99_94::InternalError("erreur d'ouverture du fichier histogramme", -1);
    for (int k = 0; k < nb_max_histo; ++k)
        std::fprintf(f, "%d  %f  %f\n", k, static_cast<double>(k_to_freq(k)), static_cast<double>(sums[k]));
    std::fclose(f);
}

// Appends one line per frame to the results file: the time, then, for each row up to the row of
// f0_maximum, the regression F0 from that row's harmonic list and the row's sum. H holds 1024
// entries, matching the cap applied by filtrer_les_harmoniques.
void F0Config::ecrire_histogramme_bis(double time, float const* sums, int n, struct_pics const* /*peaks*/)
{
    if (!files.results)
        return;
    std::fprintf(files.results, "%f", time);
    int H[1024];
    int const last = std::min(freq_to_k(f0_maximum), nb_max_histo - 1);
    for (int k = 0; k <= last; ++k) {
        int const count = filtrer_les_harmoniques(k_to_freq(k), n, H);
        std::fprintf(files.results, " %.2f %.2f", static_cast<double>(f0_regression_n(k_to_freq(k), H, count)),
                     static_cast<double>(sums[k]));
    }
    std::fprintf(files.results, "\n");
}

// Lists each harmonic's peak with its frequency divided by h, which shows how closely it sits on
// the F0.
void F0Config::print_harmo(struct_pics const* peaks, int count, int const* harmonics) const
{
    for (int h = 1; h <= count; ++h) {
        struct_pics const& p = peaks[harmonics[h]];
        std::fprintf(stderr, "harmo.  %d    freq   %f     freq/n  %f   ampl %f\n", h, static_cast<double>(p.freq),
                     static_cast<double>(p.freq / static_cast<float>(h)), static_cast<double>(p.ampl_lin));
    }
}

// Prints the parameters, then the input flag and the spectrum file name.
void F0Config::test_lect_param() const
{
    test_init_param();
    std::fprintf(stderr, "flag.entreestd = %d\n", entreestd);
    std::fprintf(stderr, "%s\n", fichier_fft);
}

void F0Config::test_init_param() const
{
    std::fprintf(stderr, "param.freq_ech = %f\n", static_cast<double>(freq_ech));
    std::fprintf(stderr, "param.fftsize = %d\n", fftsize);
    std::fprintf(stderr, "param.nb_pts_fft = %d\n", nb_pts_fft);
    std::fprintf(stderr, "param.pas_freq = %f\n", static_cast<double>(pas_freq));
    std::fprintf(stderr, "param.intervalle_fft = %d\n", intervalle_fft);
    std::fprintf(stderr, "param.nb_max_pics = %d\n", nb_max_pics);
    // The threshold is stored as a linear ratio and shown back in dB.
    std::fprintf(stderr, "param.seuil_normalisation = %f\n", decibels(seuil_normalisation_inv));
    std::fprintf(stderr, "param.seuil_normalisation_inv = %f\n", static_cast<double>(seuil_normalisation_inv));
    std::fprintf(stderr, "param.seuil_moyenne = %f\n", static_cast<double>(seuil_moyenne));
    std::fprintf(stderr, "param.nb_pts_moyenne = %d\n", nb_pts_moyenne);
    std::fprintf(stderr, "param.freq_maximum = %f\n", static_cast<double>(freq_maximum));
    std::fprintf(stderr, "param.f0_minimum = %f\n", static_cast<double>(f0_minimum));
    std::fprintf(stderr, "param.f0_maximum = %f\n", static_cast<double>(f0_maximum));
    std::fprintf(stderr, "param.subdivision = %f\n", static_cast<double>(subdivision));
    std::fprintf(stderr, "param.debut = %d\n", debut);
    std::fprintf(stderr, "param.fin = %d\n", fin);
    std::fprintf(stderr, "flag.verbose = %d\n", verbose);
    std::fprintf(stderr, "flag.debug   = %d\n", debug);
}

} // namespace VelmoraF0
