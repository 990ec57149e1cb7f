/*
 * Keeps the help text's structure as data. A fixed table maps each section letter to its help
 * option and HTML page. A vector of entries, built once on first use and kept for the program's
 * life, lists every entry in print order. Small factory functions build the arguments each entry
 * formats its catalogue text with, and `overview` joins an anchor with one link per option.
 * Lookups scan both tables from the start, so the first matching row wins. An anchor match always
 * takes precedence over an option that an entry's text merely mentions.
 */
#include "program/UsageEntries.h"

#include <cstring>
#include <initializer_list>

namespace qvx_internal {

// Ten rows, each a letter, its help option and its page. `usageSection` returns the first row
// whose letter matches, so a repeated letter would hide the later row. Letters not listed here,
// such as "a" or "h", give null.
UsageSection const kUsageSections[] = {
    {'A', "-hA", "qvxhelpAnalyse.html"},    {'p', "-hp", "qvxhelpProcessing.html"},
    {'i', "-hi", "qvxhelpInput.html"},      {'e', "-he", "qvxhelpEnv.html"},
    {'f', "-hf", "qvxhelpFilter.html"},     {'o', "-ho", "qvxhelpOutput.html"},
    {'r', "-hr", "qvxhelpRand.html"},       {'s', "-hs", "qvxhelpShapeInv.html"},
    {'t', "-ht", "qvxhelpTransients.html"}, {'v', "-hv", "qvxhelpVUF.html"},
};

// The count is derived from the array's own size, so adding or removing a row keeps it right
// without another edit.
std::size_t const kUsageSectionCount = sizeof kUsageSections / sizeof kUsageSections[0];

namespace {

// These are the link labels. Overview links use the first; the phase randomization overview uses
// the second for every option but "-rnd_force".
char const kDetails[] = "(see details)";
char const kHelp[] = "(see help)";

// These arguments carry only a kind; their target, label and page stay null.
UsageArg const anchor{UsageArgKind::Anchor};
UsageArg const listStart{UsageArgKind::ListStart};
UsageArg const listEnd{UsageArgKind::ListEnd};
UsageArg const indentStart{UsageArgKind::IndentStart};
UsageArg const indentEnd{UsageArgKind::IndentEnd};

// A null label makes the printer show the option itself.
UsageArg link(char const* option, char const* label = nullptr) { return {UsageArgKind::Link, option, label}; }
// Only the "-P" entry passes a fixed page, so its reference to the transients section points into
// that page whatever topic is printed.
UsageArg section(char const* tag, char const* title, char const* fixedPage = nullptr)
{
    return {UsageArgKind::SectionRef, tag, title, fixedPage};
}
UsageArg optionRef(char const* option) { return {UsageArgKind::OptionRef, option}; }
UsageArg command(char const* option) { return {UsageArgKind::CommandRef, option}; }
UsageArg text(char const* t) { return {UsageArgKind::Text, t}; }
UsageArg htmlText(char const* t) { return {UsageArgKind::HtmlText, t}; }

// The arguments of an overview entry: its anchor, then one link per option.
std::vector<UsageArg> overview(std::initializer_list<char const*> options, char const* label, bool asList)
{
    // The anchor always comes first. The list markers surround only the links. For example,
    // `overview({"-x", "-y"}, label, true)` yields anchor, ListStart, Link, Link, ListEnd, which
    // is five arguments. Every entry must stay within `kUsageMaxArgs` (24). The "-A" overview
    // reaches 20 (17 links plus 3), the envelope overview 18 and the filter overview 15.
    std::vector<UsageArg> args{anchor};
    if (asList)
        args.push_back(listStart);
    for (char const* option : options)
        args.push_back(link(option, label));
    if (asList)
        args.push_back(listEnd);
    return args;
}

// An entry printed with the format "\n%s\n", without arguments.
UsageEntry plain(char const* key, char const* sections, char const* options)
{
    // An entry built this way is printed in the whole help, has no anchor and no arguments, so its
    // text is printed unformatted.
    return {key, sections, true, nullptr, options, {}};
}

// An entry whose only argument is its anchor, which is also the option it describes.
UsageEntry option(char const* key, char const* sections, char const* anchorOption, char const* options = nullptr)
{
    // When no option list is given, the entry describes just its anchor option. An empty string,
    // as the section introductions pass, makes the entry describe no option at all, so
    // `usageSectionOf` can find it only by its anchor.
    return {key, sections, true, anchorOption, options ? options : anchorOption, {anchor}};
}

// The returned order is the print order. The key "leccmd:usage-lpcorder" appears twice: the
// envelope copy is left out of the whole help (inAll false), and the processing copy is printed
// there. Because the envelope copy comes first, `usageSectionOf("-lpcorder")` still resolves to
// the envelope section.
std::vector<UsageEntry> buildEntries()
{
    std::vector<UsageArg> filterOverview =
        overview({"-Fbande", "-Fgabarit", "-Fenvscal", "-Fbreakpt", "-Fsurface", "-Ffof", "-Fclip", "-Ffshift",
                  "-Fsub", "-Fdenoise", "-Fvconv"},
                 kDetails, true);
    // The filter-module link is pushed after the list has closed, so it follows the list rather
    // than being one of its items. That gives 15 arguments in all.
    filterOverview.push_back(link("filtermodules", "Filter module description"));

    // No list markers are used here, so the links follow the anchor directly: 1 + 1 + 5 = 7
    // arguments.
    std::vector<UsageArg> rndOverview{anchor, link("-rnd_force", kDetails)};
    for (char const* o : {"-rnd_stval", "-rnd_ff", "-rnd_vufke", "-rnd_sin", "-rnd_voi"})
        rndOverview.push_back(link(o, kHelp));

    char const* const avOptions[] = {"-avbeta", "-avsfac", "-avgamma", "-avrelax", "-avdet"};
    // Each weighting option of the subtraction filter becomes an entry of section "f", anchored at
    // and describing that option. Its second argument is text that shows only in the HTML form.
    auto subtraction = [](char const* key, char const* o) {
        return UsageEntry{key, "f", true, o, o, {anchor, htmlText("(-Fsub)")}};
    };

    // A brace row gives every field explicitly: key, section letters, inAll, anchor, options
    // described and arguments. The first letter of the sections string decides which page
    // `usageSectionOf` points to. For example, "fp" resolves to the filter page and "ip" to the
    // input page. The "-td_…" row has no anchor, so it can be found only by its options.
    return {
        {"leccmd:usageAna", "A", true, "-hA", "", {anchor, section("-ho", "qvx output"), command("-O")}},
        {"leccmd:usage-A", "A", true, "-A", "-A -a",
         overview({"-Afft", "-Areasfft", "-Afreeze", "-Anewfreeze", "-Alpc", "-Alpc_inv", "-Aced", "-Aced_inv",
                   "-Atenv", "-Atenv_inv", "-Af0", "-Af0p", "-Aformant_lpc", "-Aformant_ced", "-Aformant_tenv",
                   "-Apic", "-Amask"},
                  kDetails, true)},
        {"leccmd:usage-Afft", "A", true, "-Afft", "-Afft", {anchor, section("-he", "Envelope Estimation")}},
        option("leccmd:usage-Areasfft", "A", "-Areasfft"),
        option("leccmd:usage-Afreeze", "A", "-Afreeze"),
        option("leccmd:usage-Anewfreeze", "A", "-Anewfreeze"),
        option("leccmd:usage-Alpc", "A", "-Alpc"),
        option("leccmd:usage-Alpc_inv", "A", "-Alpc_inv"),
        option("leccmd:usage-Aced", "A", "-Aced"),
        option("leccmd:usage-Aced_inv", "A", "-Aced_inv"),
        {"leccmd:usage-Atenv", "A", true, "-Atenv", "-Atenv", {anchor, section("-he", "Envelope Estimation")}},
        option("leccmd:usage-Atenv_inv", "A", "-Atenv_inv"),
        option("leccmd:usage-Af0", "A", "-Af0"),
        option("leccmd:usage-Af0p", "A", "-Af0p"),
        option("leccmd:usage-Aformant_lpc", "A", "-Aformant_lpc"),
        option("leccmd:usage-Aformant_ced", "A", "-Aformant_ced"),
        option("leccmd:usage-Aformant_tenv", "A", "-Aformant_tenv"),
        option("leccmd:usage-Apic", "A", "-Apic"),
        option("leccmd:usage-Amask", "A", "-Amask"),

        {"leccmd:usageproc", "p", true, "-hp", "-mt -nmt",
         {anchor, section("-hs", "Shape Invariant Processing"), section("-ht", "Transients"),
          section("-hv", "VUF Estimation"), section("-hr", "Phase randomization"),
          section("-he", "Envelope Estimation")}},
        plain("leccmd:usage-age", "p", "-age"),
        {"leccmd:usage-avseg", "p", true, "-avseg", "-avseg", {anchor, section("-ho", "Output")}},
        option("leccmd:usageinput", "i", "-hi", ""),
        plain("leccmd:usage-B", "i", "-B -b"),
        plain("leccmd:usage-C", "i", "-C -c"),
        {"leccmd:usage-cross-ps", "p", true, "-cross-ps", "-cross_ps -ps_cross -ps_fac", {anchor, link("-cross-exp")}},
        option("leccmd:usage-cross-exp", "p", "-cross-exp", "-cross_exp"),
        plain("leccmd:usage-D", "p", "-D"),
        plain("leccmd:usage-E", "i", "-E -e"),

        {"leccmd:usage-envintro", "e", true, "-he", "",
         overview({"-envp", "-envscal", "-envscal-no", "-envtr", "-envwarp", "-envpl", "-envmo", "-envf0sc",
                   "-envorder", "-envf0max", "-lpcorder", "-envgl", "-envglnew", "-envrd", "-envrdnew", "-envrd_par",
                   "-envglmrk"},
                  kDetails, false)},
        option("leccmd:usage-envmo", "e", "-envmo"),
        option("leccmd:usage-envf0sc", "e", "-envf0sc"),
        option("leccmd:usage-envp", "e", "-envp"),
        option("leccmd:usage-envpl", "e", "-envpl"),
        option("leccmd:usage-envgl", "e", "-envgl", "-envgl -F0 -f0"),
        option("leccmd:usage-envglnew", "e", "-envglnew"),
        option("leccmd:usage-envrd", "e", "-envrd"),
        option("leccmd:usage-envrd_par", "e", "-envrd_par"),
        option("leccmd:usage-envrdnew", "e", "-envrdnew"),
        option("leccmd:usage-envglmrk", "e", "-envglmrk"),
        option("leccmd:usage-envwarp", "e", "-envwarp"),
        option("leccmd:usage-envscal", "e", "-envscal"),
        option("leccmd:usage-envscal-no", "e", "-envscal-no"),
        option("leccmd:usage-envtr", "e", "-envtr"),
        option("leccmd:usage-envorder", "e", "-envorder"),
        option("leccmd:usage-envf0max", "e", "-envf0max"),
        // The processing section's entry of the same key stands in for this one in the whole help.
        {"leccmd:usage-lpcorder", "e", false, "-lpcorder", "-lpcorder", {anchor}},

        {"leccmd:usage-F", "p", true, "-F", "-FCombineMax -FCombineMul -fCombineMax -fCombineMul",
         {anchor, link("filtermodules", kDetails)}},
        option("leccmd:usage-filepat", "i", "-filepat"),
        option("leccmd:usage-ofilepat", "i", "-ofilepat"),
        {"leccmd:usage-filterintro", "fp", true, "-hf", "", filterOverview},
        option("leccmd:usage-ffile", "f", "filtermodules", ""),
        option("leccmd:usage-ffile-bande", "f", "-Fbande"),
        option("leccmd:usage-ffile-breakp", "f", "-Fbreakpt"),
        option("leccmd:usage-ffile-clip", "f", "-Fclip"),
        option("leccmd:usage-ffile-denois", "f", "-Fdenoise"),
        option("leccmd:usage-ffile-envscal", "f", "-Fenvscal"),
        option("leccmd:usage-ffile-formant", "f", "-Ffof"),
        option("leccmd:usage-ffile-fshift", "f", "-Ffshift"),
        option("leccmd:usage-ffile-vconv", "f", "-Fvconv"),
        option("leccmd:usage-ffile-gabarit", "f", "-Fgabarit"),
        option("leccmd:usage-ffile-surface", "f", "-Fsurface"),
        option("leccmd:usage-ffile-subtract", "f", "-Fsub", "-Fsub -avalpha"),
        subtraction("leccmd:usage-f-avbeta", avOptions[0]),
        subtraction("leccmd:usage-f-avsfac", avOptions[1]),
        subtraction("leccmd:usage-f-avgamma", avOptions[2]),
        subtraction("leccmd:usage-f-avrelax", avOptions[3]),
        subtraction("leccmd:usage-f-avdet", avOptions[4]),

        plain("leccmd:usage-female", "p", "-female"),
        {"leccmd:usage-G", "p", true, "-G", "-G", {anchor, command("-cross_ps")}},
        option("leccmd:usage-G2", "p", "-X", "-X -x -Y -y -q"),
        option("leccmd:usage-g", "p", "-g"),
        plain("leccmd:usage-H", "p", "-H"),
        option("leccmd:usage-I", "ip", "-I", "-I -i"),
        option("leccmd:usage-icps", "p", "-icps"),
        option("leccmd:usage-info", "p", "-info"),
        plain("leccmd:usage-inplace", "i", "-inplace"),
        option("leccmd:usage-isdata", "i", "-isdata", "-isdata -memfft -memfullfft -memana"),
        option("leccmd:usage-J", "p", "-J"),
        option("leccmd:usage-lpcorder", "p", "-lpcorder"),
        plain("leccmd:usage-logfile", "p", "-logfile"),
        option("leccmd:usage-M", "p", "-M", "-M -m"),
        plain("leccmd:usage-male", "p", "-male"),
        option("leccmd:usage-meta", "p", "-meta"),
        option("leccmd:usage-mixlist", "ip", "-mixlist"),
        option("leccmd:usage-N", "p", "-N", "-N -n"),
        option("leccmd:usage-Np", "p", "-Np"),
        plain("leccmd:usage-nn", "p", "-nn"),
        plain("leccmd:usage-norm", "p", "-norm"),
        plain("leccmd:usage-ns", "p", "-ns"),

        option("leccmd:usageoutput", "o", "-ho", ""),
        plain("leccmd:outputfile", "o", "--"),
        option("leccmd:usagebody-O", "o", "-O",
               "-O -Oa -Ob -Og -OS -OE -OG -OL -OM -OV -OT -ON -OF -Of -OK -Ok"),
        {"leccmd:usagebody-Odef", "o", true, "outputdefaults", "", {anchor, indentStart, indentEnd}},
        plain("leccmd:usagebody-Oformat", "o", "-Os"),
        {"leccmd:usagebody-Odatatable", "o", true, "datatables", "", {anchor, link("-O"), indentStart, indentEnd}},

        option("leccmd:usage-oversamp", "p", "-oversamp"),
        {"leccmd:usage-P", "p", true, "-P", "-P -p", {anchor, section("-ht", "Transients", "qvxhelpTransients.html")}},
        plain("leccmd:usage-quiet", "p", "-quiet"),
        plain("leccmd:usage-R", "p", "-R -r"),
        plain("leccmd:usage-resS", "p", "-resS"),
        plain("leccmd:usage-resM", "p", "-resM"),

        {"leccmd:usage-rnd", "r", true, "-hr", "-rnd_nfbp -rnd_calcpoly", rndOverview},
        option("leccmd:usage-rnd_stval", "r", "-rnd_stval"),
        option("leccmd:usage-rnd_ff", "r", "-rnd_ff"),
        option("leccmd:usage-rnd_force", "r", "-rnd_force"),
        option("leccmd:usage-rnd_sin", "r", "-rnd_sin"),
        option("leccmd:usage-rnd_voi", "r", "-rnd_voi"),
        {"leccmd:usage-rnd_vufke", "r", true, "-rnd_vufke", "-rnd_vufke", {anchor, section("-hv", "VUF")}},
        plain("leccmd:usage-S", "i", "-S -s"),
        {"leccmd:usage-shape", "s", true, "-hs", "-shape -sh_ovmod -sh_intth -sh_ampsumth -sh_rand -force_orig_phases",
         {anchor, optionRef("-P")}},
        plain("leccmd:usage-t", "p", "-t -T"),
        {"leccmd:usage-transient", "t", true, "-ht", "", {anchor, optionRef("-P"), section("-hs", "Shape invariant mode")}},
        {"leccmd:usage-td", "t", true, nullptr,
         "-td_G -td_conf -td_thresh -td_nument -td_band -td_int -td_evstre -td_evexp -td_durfac -td_act -td_hoff "
         "-td_his -td_minoff -td_maxkeep -td_mina -td_minren -td_ampfac -td_relax -td_relaxto -td_declick "
         "-td_harmbd -td_beatpos -td_ksc -td_forcerelax -td_nosync -td_psa",
         {listStart, listEnd, text("%")}},
        {"leccmd:usage-trans", "p", true, "-trans", "-trans -transnc -transke -transenv -transmo -trmdlp -trmdle",
         {anchor, section("-he", "Envelope Estimation")}},
        option("leccmd:usage-tr-filt", "p", "-tr_filt", "-tr_filt -tr_vure -pd_minmax -syntr"),
        plain("leccmd:usage-tlpc", "p", "-truelpc"),
        plain("leccmd:usage-U", "p", "-U -u"),
        plain("leccmd:usage-v", "p", "-v"),

        {"leccmd:usage-vufintro", "v", true, "-hv", "-keepUV",
         overview({"-Vuf", "-vu_errlev", "-vu_nument", "-vu_rth", "-vu_f0lim", "-vu_fr", "-vu_fac", "-vu_dem",
                   "-vu_remix", "-vu_res", "-vu_peakst", "-vu_rep"},
                  kDetails, false)},
        option("leccmd:usage-vuf", "v", "-Vuf", "-Vuf -vuf"),
        option("leccmd:usage_vu_errlev", "v", "-vu_errlev"),
        option("leccmd:usage_vu_nument", "v", "-vu_nument"),
        option("leccmd:usage_vu_rth", "v", "-vu_rth"),
        option("leccmd:usage_vu_f0lim", "v", "-vu_f0lim"),
        option("leccmd:usage_vu_fr", "v", "-vu_fr"),
        option("leccmd:usage_vu_fac", "v", "-vu_fac"),
        option("leccmd:usage_vu_dem", "v", "-vu_dem"),
        {"leccmd:usage_vu_remix", "v", true, "-vu_remix", "-vu_remix", {anchor, section("-hr", "Phase randomization")}},
        option("leccmd:usage_vu_peakst", "v", "-vu_peakst"),
        option("leccmd:usage_vu_res", "v", "-vu_res"),
        option("leccmd:usage_vu_rep", "v", "-vu_rep", "-vu_rep -vu_repset"),
        option("leccmd:usage-W", "p", "-W", "-W -w"),
        option("leccmd:usage-winn", "p", "-winn"),
        plain("leccmd:usage-Z", "p", "-Z"),
    };
}

} // namespace

std::vector<UsageEntry> const& usageEntries()
{
    // A function-local static is built on the first call, in a thread-safe way under C++11. Later
    // calls reuse it, so the returned reference stays valid until the program exits.
    static std::vector<UsageEntry> const entries = buildEntries();
    return entries;
}

UsageSection const* usageSection(char letter)
{
    // This is a linear scan, which is enough for ten rows.
    for (UsageSection const& s : kUsageSections)
        if (s.letter == letter)
            return &s;
    return nullptr;
}

bool describes(UsageEntry const& entry, char const* option)
{
    // Both `option` and `entry.options` must be non-null for `strlen`/`strstr`. The rows built
    // above always supply a string, although it may be empty.
    std::size_t const n = std::strlen(option);
    // A hit counts only when it is a whole blank-separated word. With options "-Fsub -avalpha",
    // looking up "-F" finds a match at position 0, but the next character is "s", so the search
    // resumes at p + 1, finds nothing and returns false. Looking up "-Fsub" is followed by a
    // blank, so it returns true.
    for (char const* p = std::strstr(entry.options, option); p; p = std::strstr(p + 1, option))
        if ((p == entry.options || p[-1] == ' ') && (p[n] == ' ' || p[n] == '\0'))
            return true;
    return false;
}

UsageSection const* usageSectionOf(char const* name)
{
    // Anchors are searched in a full first pass before any option text. For example, "-cross-exp"
    // matches its own entry's anchor here, while "-cross_ps" matches no anchor and is found in the
    // second pass through the "-cross-ps" entry's option list. Both resolve to section "p".
    for (UsageEntry const& e : usageEntries())
        if (e.anchor && std::strcmp(e.anchor, name) == 0)
            return usageSection(e.sections[0]);
    for (UsageEntry const& e : usageEntries())
        if (describes(e, name))
            return usageSection(e.sections[0]);
    return nullptr;
}

} // namespace qvx_internal
