/*
 * Registers every looked-up message key with the printf argument letters its call sites pass, and
 * checks a catalogue text against them. messageKeyArguments finds a key's letters by scanning the
 * table. formatArguments turns a format's conversions into the same letters, rejecting any
 * conversion outside the letter set. textFitsKey joins the two: it scans the text, then compares
 * the resulting letter string with the registered one, in order and in length.
 */
#include "grelm/MessageKeys.h"

#include <cstring>

namespace qvx_internal {

// Each entry pairs a key with its letters in call order. An empty string means the text may hold
// no conversion at all. For example, "general:badtimeorder2" with "sff" accepts "%s: %f before
// %f", and "icanal:duration" with "fL" expects a double and then a long long, as in "%f s (%lld
// samples)". Entries are not sorted, and a lookup stops at the first equal key.
MessageKeyArguments const kMessageKeys[] = {
    {"connexion:allocerror", ""},
    {"connexion:header", "ff"},
    {"connexion:moreparams", "if"},
    {"general:bad_alloc", "ss"},
    {"general:changerrfile", "ss"},
    {"general:dynamiccast", "ss"},
    {"horloge:allocerror", ""},
    {"ica-modulate:fixed-env-amp", "f"},
    {"ica-modulate:fixed-env-freq", "f"},
    {"ica-modulate:fixed-pitch-amp", "f"},
    {"ica-modulate:fixed-pitch-freq", "f"},
    {"ica-modulate:random-env-amp", "fff"},
    {"ica-modulate:random-env-freq", "fff"},
    {"ica-modulate:random-pitch-amp", "fff"},
    {"ica-modulate:random-pitch-freq", "fff"},
    {"message:nomessage", "s"},
    {"module:bi", ""},
    {"module:connected", ""},
    {"module:endbranch", ""},
    {"module:female", ""},
    {"module:hetero", ""},
    {"module:male", ""},
    {"module:name", "s"},
    {"module:sex", "s"},
    {"module:startbranch", ""},
    {"module:trace", "ss"},
    {"module:unconnected", ""},
    {"module:unknown", ""},
    {"ocanal-mem:unsupportedpacktype", ""},
    {"ocanal-son:srate", "f"},
    {"ocanal-data:srate", "f"},
    {"patch:mix_patch_empty", ""},
    {"patch:nomixer", ""},
    {"mixer:ampconst1", "f"},
    {"mixer:ampconst2", "f"},
    {"mixer:phaseconst1", "f"},
    {"mixer:phaseconst2", "f"},
    {"mixer:cofactor", "f"},
    {"mixer:fromfile", "s"},
    {"mixer-add:moduletype", ""},
    {"mixer-cross:moduletype", ""},
    {"mixer-cross:spsscale", "f"},
    {"mixer-cross:amp2exp", "f"},
    {"mixer-cross:amp2exp2", "ff"},
    {"mixer-mul:moduletype", ""},
    {"mixer-mul:phasemode", ""},
    {"mixer-mul:amplitudemode", ""},
    {"mixer-mul:complete", ""},
    {"mixer:fileempty", ""},
    {"mixer:crossneedsampfrequ", ""},
    {"mixer:nomuladdwithampfrequ", ""},
    {"mixer:badffttype", ""},
    {"mixer:badmixer", ""},
    {"mixercross2", ""},
    {"patch:nothead", ""},
    {"patch:notrunnable", ""},
    {"patch:outsizedifferent", ""},
    {"patch:poptrace", ""},
    {"patch:pushtrace", "s"},
    {"patch:runtrace", "s"},
    {"patch:thread_connect_modtype", ""},
    {"qvx:prematureterm", ""},
    {"window:string_zero", ""},
    {"window:unknown", "s"},
    {"general:nomatchparams", "s"},
    {"general:nomoreparams", ""},
    {"general:badtimeorder2", "sff"},
    {"general:badtimeorder", "s"},
    {"general:bpffilereaderror", "si"},
    {"util:invalid", ""},
    {"util:enc_complex", ""},
    {"util:enc_ampphas", ""},
    {"util:enc_ampfreq", ""},
    {"util:enc_ampfreps", ""},
    {"util:bpopenerror_empty", ""},
    {"util:bpopenerror", "s"},
    {"util:writeerror", ""},
    {"util:strnewalloc", ""},
    {"brkpf:fileempty", ""},
    {"ampli:badtremtype", ""},
    {"analyse-fft:updateMinMax", "ii"},
    {"analyse-fft:resampling", ""},
    {"analyse-fft:spectraldomain", ""},
    {"analyse-fft:automatic", ""},
    {"analyse-fft:transpmode", "s"},
    {"analyse-fft:inputstep0", ""},
    {"analyse-fft:moduletype", ""},
    {"analyse-fft:moduletype_tenv", ""},
    {"analyse-fft:nchans", "i"},
    {"analyse-fft:specres", "f"},
    {"analyse-fft:vu_peaksl_num_slopes", "i"},
    {"analyse-fft:vu_peaksl_max_slope", "f"},
    {"analyse-fft:transientmode", "s"},
    {"analyse-fft:preservetrans", ""},
    {"analyse-fft:detecttrans", ""},
    {"analyse-fft:icps_state", "s"},
    {"analyse-fft:icps_freq", "f"},
    {"analyse-fft:icps_chan", "s"},
    {"analyse-fft:vu_sinmix", "f"},
    {"analyse-fft:vu_sinmix2", "ff"},
    {"analyse-fft:vu_noimix", "f"},
    {"analyse-fft:vu_noimix2", "ff"},
    {"analyse-fft:vu_mix_below_vuf", "s"},
    {"analyse-fft:vu_mix_below_nf0", "ss"},
    {"analyse-fft:vu_mix_use_residual", "s"},
    {"analyse-fft:vufon_off", "s"},
    {"analyse-fft:vu_noiserrlev", "f"},
    {"analyse-fft:vu_noiserrlev2", "ff"},
    {"analyse-fft:vu_noiserrlev_fade", "f"},
    {"analyse-fft:vu_noiserrlev_fade2", "ff"},
    {"analyse-fft:vu_nband", "f"},
    {"analyse-fft:vu_rth", "f"},
    {"analyse-fft:vu_rthpars", "ff"},
    {"analyse-fft:vu_demod", "s"},
    {"analyse-fft:freq_demod", ""},
    {"analyse-fft:amp_demod", ""},
    {"analyse-fft:all_demod", ""},
    {"analyse-fft:lpcorder", "s"},
    {"analyse-fft:analdatatype", "s"},
    {"analyse-fft:vu_nument_too_small", ""},
    {"analyse-fft:no_complexspectralpreserve", ""},
    {"analyse-fft:badffttype", ""},
    {"analyse-fft:complex", ""},
    {"analyse-fft:linampphase", ""},
    {"analyse-fft:linampfreq", ""},
    {"analyse-fft:linampfreqps", ""},
    {"analyse-fft:unknown", ""},
    {"analyse-f0:badparam", "s"},
    {"analyse-f0:unknownpar", "s"},
    {"analyse-f0:smoothdisabled", "ii"},
    {"analyse-f0:confdisabled", "i"},
    {"analyse-f0:f0paramerror", "fff"},
    {"analyse-f0:fmaxtoosmall", "f"},
    {"analyse-f0:f0maxtoosmall", "f"},
    {"analyse-f0:badwindowfactor", "i"},
    {"analyse-f0:badpartialnum", "i"},
    {"analyse-f0:badquantstep", "f"},
    {"analyse-f0:badf0limits", "ff"},
    {"analyse-f0:moduletype", ""},
    {"analyse-f0:f0min", "f"},
    {"analyse-f0:f0max", "f"},
    {"analyse-f0:Fmax", "f"},
    {"analyse-f0:normthres", "f"},
    {"analyse-f0:Smooth", "i"},
    {"analyse-f0:freqcount", "i"},
    {"analyse-f0:usehisto", "s"},
    {"analyse-f0:dip", ""},
    {"analyse-f0:wfexp", "f"},
    {"analyse-f0:iprimes_weight", "f"},
    {"analyse-f0:diff_stat_weight", "f"},
    {"analyse-f0:specma", "f"},
    {"analyse-f0:envwei", "f"},
    {"analyse-f0:cgnorm", "f"},
    {"analyse-f0:use_peak_salience", "s"},
    {"analyse-f0:erb_freq_ctrl", "f"},
    {"analyse-f0:confidence", "s"},
    {"analyse-f0:windowfactor", "i"},
    {"analyse-f0:quantstep", "f"},
    {"analyse-f0:demodulate", "s"},
    {"analyse-f0:partialnum", "i"},
    {"analyse-lpc:moduletype", ""},
    {"analyse-lpc:invertingzero", ""},
    {"analyse-lpc:ncoeff", "s"},
    {"analyse:windowsize", "i"},
    {"analyse:modallocerror", "ss"},
    {"analyse:specnorm", "s"},
    {"analyse-fft:fftsizetoobig", "i"},
    {"analyse-fft:notpower", "ii"},
    {"analyse-fft:windowtoobig", "ii"},
    {"analyse-fft:fftsize", "i"},
    {"analyse-fft:specdef", "f"},
    {"analyse-pre-fft:moduletype", ""},
    {"analyse-pre-fft:partialmismatch", "s"},
    {"analyse-pre-fft:partialcomplmissing", "ss"},
    {"analyse-pre-fft:copy-signal", "s"},
    {"analyse-pre-fft:frame-cond", ""},
    {"analyse-pre-fft:complex", "s"},
    {"analyse-pre-fft:complex-trend", "s"},
    {"analyse-pre-fft:amp", "s"},
    {"analyse-pre-fft:phase", "s"},
    {"analyse-pre-fft:freq", "s"},
    {"analyse-pre-fft:freass", "s"},
    {"analyse-pre-fft:treass", "s"},
    {"analyse-pre-fft:treass-d", "s"},
    {"general:on", ""},
    {"general:off", ""},
    {"window:windowtype", "s"},
    {"resampler:bufsize", ""},
    {"resampler:cacheoverflow", ""},
    {"resampler:changepitch", "f"},
    {"resampler:changepitch2", "ff"},
    {"resampler:changepitchnc", "f"},
    {"resampler:changepitch2nc", "ff"},
    {"resampler:connectformaterror", ""},
    {"resampler:filterover", "i"},
    {"resampler:moduletype", ""},
    {"resampler:newrate", "f"},
    {"resampler:oldrate", "f"},
    {"resampler:stopatt", "f"},
    {"resampler:windowsize", "i"},
    {"synthese:badffttype", ""},
    {"synthese:connectformaterror", ""},
    {"synthese:dillimits", "ff"},
    {"synthese:diltranlimits", "ff"},
    {"synthese:fftsize", "i"},
    {"synthese:moduletype", ""},
    {"synthese:shape_amp_sum_th", "f"},
    {"synthese:shape_interp_corr_th", "f"},
    {"synthese:shape_overlap_met", "i"},
    {"synthese:shapeinv", "i"},
    {"synthese:vuf_c", "f"},
    {"synthese:vuf_end", "f"},
    {"synthese:windowsize", "i"},
    {"synthese:windowsize2", "ii"},
    {"synthese:nosynwinoverlap", ""},
    {"synthese:nosynwinoverlap_unlocked", ""},
    {"synthese:synwinoverflow", ""},
    {"synthese:synwinoverflow_unlock", ""},
    {"synthese:weaksynwinoverlap", ""},
    {"synthese-util:nosynwinoverlap", "fi"},
    {"synthese-util:nosynwinoverlap_unlocked", "fi"},
    {"envelope-warp:paramfileempty", ""},
    {"envelope-warp:incomplete_entry", ""},
    // The memory input channel.
    {"qvx:badchantype1", ""},
    {"qvx:badchantype2", ""},
    // The main routine and its graph builder.
    {"qvx:terminate", ""},
    {"qvx:processing", ""},
    {"qvx:normalizing", ""},
    {"qvx:updatingoutput", ""},
    {"qvx:totaltime", "f"},
    {"qvx:badanaltype1", ""},
    {"qvx:badanaltype2", ""},
    {"qvx:badfiltertype1", ""},
    {"qvx:badfiltertype2", ""},
    {"qvx:badmixertype", ""},
    {"qvx:badamptype", ""},
    {"qvx:srate_different", "ff"},
    {"leccmd:nchannels_different", "ii"},
    {"qvx:datafromsoundrequested", ""},
    {"qvx:f0mismatch", ""},
    {"qvx:threadcreationfailed", ""},
    {"leccmd:Mtoobig", "iii"},
    {"icanal:vuffilereaderror", "si"},
    {"ica-num-mem:moduletype", ""},
    {"ica-num-mem:moduletype-slave", ""},
    {"ica-num-num:increment", "f"},
    {"ica-num-mem:oversampling_ana", "f"},
    {"ica-num-mem:oversampling_synth_skip", "f"},
    {"ica-num-mem:increment-auto", "f"},
    {"ica:track", "i"},
    {"ica:M", "i"},
    {"ica:datafilename", "s"},
    {"ica-data:nchans", "i"},
    {"ica-datamem:moduletype", ""},
    {"ica-dataframe:moduletype", ""},
    {"ica-dataspec:moduletype", ""},
    {"ica:Mminmax", "ii"},
    {"ocanal-son:nchans", "s"},
    {"ocanal-son:mono", ""},
    {"ocanal-son:stereo", ""},
    {"ocanal-son:quad", ""},
    {"ocanal-son:many", ""},
    {"ocanal-son:packingformat", "si"},
    {"ocanal-son:float", ""},
    {"ocanal-son:short", ""},
    {"icanal:samplerate", "f"},
    {"icanal:duration_unknown", ""},
    {"icanal:duration", "fL"},
    {"icanal:start", "fL"},
    {"icanal:end", "fL"},
    {"icanal:eduration", "fL"},
    {"icanal:processall", ""},
    {"icanal:processchan", "i"},
    {"icanal:keepmultitrue", ""},
    {"icanal:keepmultifalse", ""},
    {"icanal:f0file", "s"},
    {"icanal:vuffile", "s"},
    {"general:unset", ""},
    {"leccmd:unknownflag", ""},
    {"leccmd:parametermissing", "s"},
    {"leccmd:outputfilepos", "s"},
    {"leccmd:unexpectednumber", "s"},
    {"leccmd:notstring", ""},
    {"leccmd:SampleSizeUnknown", "si"},
    {"leccmd:FilePackUnknown", "sss"},
    {"leccmd:FileFormatUnknown", "s"},
    {"leccmd:logfile", ""},
    {"leccmd:usagehelp", ""},
    {"leccmd:unknowndataformat", "s"},
    {"leccmd:gabmodeerror", "si"},
    {"leccmd:gabaritformaterror", ""},
    {"leccmd:outputflagskipped", ""},
    {"leccmd:parameter_tdband", "ff"},
    {"leccmd:parameterranged", "ffsf"},
    {"leccmd:parameterrangef", "sfff"},
    {"leccmd:parameterrange", "iisi"},
    {"leccmd:parameterrangei", "iisi"},
    {"leccmd:shift1", ""},
    {"leccmd:shift2", ""},
    {"leccmd:zshift1", ""},
    {"leccmd:zshift2", ""},
    {"leccmd:isdataerror", ""},
    {"leccmd:Cflagwithoutnumber", ""},
    {"leccmd:cflagwithoutnumber", ""},
    {"leccmd:reswindow", ""},
    {"leccmd:nooutfromchannel2", ""},
    {"leccmd:nnFlag", ""},
    {"leccmd:wrongfftsize", "s"},
    {"leccmd:notnumber", "s"},
    {"leccmd:badmasktype", ""},
    {"leccmd:unknow_mixer", "s"},
    {"leccmd:mixaddfromfile", "s"},
    {"leccmd:needfilterfile1", ""},
    {"leccmd:needfilterfile2", ""},
    {"leccmd:badtransenv", "s"},
    {"leccmd:mdl-invalid", "s"},
    {"leccmd:mdl-noamp", "s"},
    {"leccmd:parametershape", "i"},
    {"leccmd:inplaceandoutputfile", "s"},
    {"leccmd:shift>windowsize", "ifff"},
    {"leccmd:shifts>windowsizes", "ffff"},
    {"leccmd:callbackiowfile", ""},
    {"leccmd:badwindowtype1", ""},
    {"leccmd:badwindowtype2", ""},
    {"leccmd:badshifttype1", ""},
    {"leccmd:badshifttype2", ""},
    {"leccmd:synthfromsnd1", ""},
    {"leccmd:synthfromsnd2", ""},
    {"leccmd:analysiswithdataU", ""},
    {"leccmd:analysiswithdataD", ""},
    {"leccmd:envgl_not_used", ""},
    {"leccmd:envgl_not_used2", ""},
    {"leccmd:nolpc", ""},
    {"leccmd:nomask", ""},
    {"leccmd:dataoutputsndrequest", ""},
    {"leccmd:sndoutputdatarequest", ""},
    {"leccmd:Cflagana", ""},
    {"leccmd:cflagana", ""},
    {"leccmd:keepchannelana", ""},
    {"leccmd:nomaskch2", ""},
    {"leccmd:mixsndandanalysis", ""},
    {"leccmd:nosynthesis", ""},
    {"leccmd:analysedatafromaudio", ""},
    {"leccmd:nodilationwithanalysisdata", ""},
    {"leccmd:baddilate", ""},
    {"leccmd:cannotmix", ""},
    {"leccmd:mixmullpc", ""},
    {"leccmd:mixcrosslpc", ""},
    {"leccmd:mixcrosslpc2", ""},
    {"leccmd:mixcrosslpc3", ""},
    {"leccmd:mixaddlpc", ""},
    {"leccmd:badmixtype", ""},
    {"leccmd:dilimpossible", ""},
    {"leccmd:synthesimp", ""},
    {"leccmd:normalistionexpected", ""},
    {"leccmd:framenoaverage", ""},
};

// The count comes from the array's size, so it follows the table when entries are added or
// removed.
std::size_t const kMessageKeyCount = sizeof kMessageKeys / sizeof kMessageKeys[0];

// The scan is linear over the whole table. It needs a non-null, zero-terminated key, because the
// key is handed straight to strcmp.
char const* messageKeyArguments(char const* key)
{
    for (MessageKeyArguments const& entry : kMessageKeys)
        if (std::strcmp(entry.key, key) == 0)
            return entry.arguments;
    // The null result marks an unregistered key. It differs from the empty string of a registered
    // key that takes no arguments, although textFitsKey later treats both alike.
    return nullptr;
}

namespace {

// The argument letter of one conversion with its length modifier; 0 when refused.
char conversionLetter(char conversion, std::string const& length)
{
    // Integer conversions promote no modifier, "h" and "hh" to int. Both "ll" and "q" give 'L',
    // while "l", "z", "j" and "t" give their own letter. For example, "%hu" gives 'i', "%lu" gives
    // 'l' and "%zd" gives 'z'. Any other modifier, such as "L" in "%Ld", is refused.
    if (std::strchr("diouxX", conversion)) {
        if (length.empty() || length == "h" || length == "hh")
            return 'i';
        if (length == "ll" || length == "q")
            return 'L';
        return (length == "l" || length == "z" || length == "j" || length == "t") ? length[0] : 0;
    }
    // Floating conversions take a double with no modifier or with "l", since "%lf" is the same as
    // "%f" in printf. The long double form "%Lf" is refused.
    if (std::strchr("fFeEgGaA", conversion))
        return (length.empty() || length == "l") ? 'f' : 0;
    // The remaining conversions accept no length modifier. This refuses the wide forms "%ls" and
    // "%lc", and also "%hs" and "%lp".
    if (!length.empty())
        return 0;
    switch (conversion) {
    // A char passed to %c is promoted to int, so it counts as 'i'.
    case 'c': return 'i';
    case 's': return 's';
    case 'p': return 'p';
    default: return 0; // %n, %m, unknown letters and a format that ends inside a conversion
    }
}

// Skips a width or a precision; a "*" takes an int argument.
char const* skipCount(char const* p, std::string& letters)
{
    // A "*" width or precision consumes an int before the conversion's own argument, so "%*d"
    // yields "ii".
    if (*p == '*') {
        letters += 'i';
        return p + 1;
    }
    // Digits of a width or precision take no argument, and any number of them is accepted.
    while (*p >= '0' && *p <= '9')
        ++p;
    return p;
}

} // namespace

// On failure, letters keeps whatever it had gathered before the refused conversion. A caller
// should rely on letters only when the result is true.
bool formatArguments(char const* format, std::string& letters)
{
    letters.clear();
    // After each conversion, p rests on its conversion letter, and the loop's increment steps past
    // it. A format that ends right after '%' leaves p on the terminator, and the null-letter check
    // then returns false before the increment could pass the end.
    for (char const* p = format; *p; ++p) {
        if (*p != '%')
            continue;
        ++p;
        // "%%" prints a percent sign and takes no argument. p stays on the second '%', which the
        // loop's increment then skips.
        if (*p == '%')
            continue;
        // Flags, including the "'" grouping flag, add no argument and may repeat in any order.
        while (*p && std::strchr("-+ #0'", *p))
            ++p;
        p = skipCount(p, letters);
        // A '$' after the width digits marks a positional argument such as "%1$s", which is always
        // refused. The same holds after "*", as in "%*$d".
        if (*p == '$')
            return false;
        // A precision follows a '.', and ".*" adds an int of its own. For example, "%-*.*f" yields
        // "iif".
        if (*p == '.')
            p = skipCount(p + 1, letters);
        std::string length;
        // Modifier characters are gathered in order, so "ll" stays two characters. A mixed run
        // such as "lh" is gathered whole and then refused by conversionLetter.
        while (*p && std::strchr("hlqLjzt", *p))
            length += *p++;
        // The terminator check keeps conversionLetter from being asked about a format that ends
        // inside a conversion.
        char const letter = *p ? conversionLetter(*p, length) : 0;
        if (!letter)
            return false;
        letters += letter;
    }
    // A format with no conversion succeeds with empty letters.
    return true;
}

bool textFitsKey(char const* key, char const* text)
{
    std::string letters;
    // A format with any refused conversion never fits, whatever the key.
    if (!formatArguments(text, letters))
        return false;
    char const* expected = messageKeyArguments(key);
    // An unregistered key is compared with the empty string, so only a text without conversions
    // passes. For a registered key, both order and count must match. With "ica:track", which is
    // "i", the text "track %d" fits, while "track %s" ("s") and "track %d of %d" ("ii") do not.
    return letters == (expected ? expected : "");
}

} // namespace qvx_internal
