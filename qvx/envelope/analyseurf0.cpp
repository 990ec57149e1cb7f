/*
 * Turns each spectrum from the inherited Fft analysis into groups of four floats (f0, score,
 * ampl_reelle, coeff_bon_pitch) per candidate, computed by a VelmoraF0 estimator. new_f0 builds
 * the module and calls init, which parses the option string into Options, RaterSettings and module
 * settings, checks them and configures the estimator and Fft. fct_connect keeps the base class's
 * output frame as the private mAnaFrame, gives the module a new info-only output frame and
 * finishes the estimator setup against the sample rate. Each run_analysis call runs Fft into
 * mAnaFrame, fills mTable through the estimator, and writes rows either directly or through a
 * median smoothing queue, then rescales the amplitudes and lets an optional ConfidenceRater change
 * the status. reset clears the queue and counters.
 */
#include "envelope/analyseurf0.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "analysis/Module_Analyseur.h"
#include "framework/Connexion.h"
#include "envelope/AnalysisFactories.h"
#include "framework/DataFrame.h"
#include "framework/Globals.h"
#include "framework/Module.h"
#include "framework/ParametresAnalyseur.h"
#include "grelm/LangMessages.h"
#include "grelm/QVXError.h"

namespace {

// Tag written into mInfoKind, on the output frame at connect time and again on every run.
constexpr int kF0DataKind = 6;
// Equals FLT_EPSILON; an "sn" threshold of 0 is raised to it so the estimator receives a positive
// value.
constexpr float kFloatEps = 1.1920929e-07f;

// The text after the leading run of characters that all occur in key
// ("erb300" and "erbfreq=300" both read 300 against "erbfreq=").
char const* afterKey(std::string const& token, char const* key)
{
    std::size_t pos = 0;
    // Stops at the first character not in key, so in "anti0.5" only "anti" is skipped and atof
    // reads 0.5.
    while (pos < token.size() && std::strchr(key, token[pos]))
        ++pos;
    return token.c_str() + pos;
}

char const* after(std::string const& token, std::size_t count)
{
    // Clamping count keeps the pointer at or before the terminating null when a token is shorter
    // than its prefix, as "F" alone.
    return token.c_str() + std::min(count, token.size());
}

bool begins(std::string const& token, char const* prefix) { return token.rfind(prefix, 0) == 0; }

bool digitAfterFirst(std::string const& token)
{
    // Tokens reaching here are never empty, since parseOptions skips separators, so begin() + 1
    // stays in range; "E" alone has no digit, "E0.3" has.
    return std::any_of(token.begin() + 1, token.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

char const* onOff(bool on) { return LookupMessage(on ? "general:on" : "general:off"); }

} // namespace

analyseurf0::analyseurf0(Module_Analyseur* owner, int channel)
    : Fft(owner, channel), mEstimator(std::make_unique<VelmoraF0::F0>())
{
    mEstimator->initConfig();
    VelmoraF0::F0Config::init_resultats(mTable);
    VelmoraF0::F0Config::init_resultats(mTable2);
}

// The analysis frame that the inherited connection made is this method's.
analyseurf0::~analyseurf0() { delete mAnaFrame; }

Module* new_f0(ParametresAnalyseur* params, Globals* globals, int channel, int track)
{
    Module_Analyseur* module = new_analyseur(params, globals, channel, track, ANA_F0);
    try {
        auto method = std::make_unique<analyseurf0>(module, channel);
        module->mName = "f0 analysis module";
        module->mRunName = "run_f0";
        module->mKind = MODULE_HETERO;
        analyseurf0* f0 = method.get();
        // The module holds the method before init runs, so the unique_ptr no longer owns it if
        // init throws; the catch blocks then delete the module.
        module->mMethod = method.release();
        f0->init(params);
    } catch (std::bad_alloc const& e) {
        delete module;
        // Allocation failure ends in MessageDie; any other exception, such as a ParameterError
        // from the options, is rethrown after the module is deleted.
        MessageDie(LookupMessage("analyse:modallocerror"), "new_f0", e.what());
    } catch (...) {
        delete module;
        throw;
    }
    return module;
}

void analyseurf0::parseOptions(std::string const& text)
{
    bool tokenSeen = false;
    std::size_t pos = 0;
    while (pos < text.size()) {
        // Separators are comma, semicolon, slash and space, and runs of them count as one:
        // "F3000,, fm80/n2" yields "F3000", "fm80" and "n2".
        pos = text.find_first_not_of(",;/ ", pos);
        if (pos == std::string::npos)
            break;
        std::size_t const end = std::min(text.find_first_of(",;/ ", pos), text.size());
        std::string const t = text.substr(pos, end - pos);
        pos = end;
        // Handlers are tried estimator, module, rater; an unmatched token only warns and parsing
        // goes on.
        tokenSeen = true;
        // No token is taken by two of these: each kind starts with letters of its own.
        if (!estimatorOption(mOptions, t) && !moduleOption(t) && !raterOption(mRater, t))
            ComplexWarning(LookupMessage("analyse-f0:unknownpar"), t.c_str());
    }
    // Text holding nothing but separators is a parameter error rather than a warning.
    if (!tokenSeen) {
        std::string message;
        CreateMessageString(message, LookupMessage("analyse-f0:badparam"), text.c_str());
        throw qvx_2_99_94::ParameterError("analyseurf0::init\n", message, -1);
    }
}

bool analyseurf0::estimatorOption(Options& o, std::string const& t)
{
    char const first = t[0];
    // Longer prefixes are tested before shorter ones sharing a start: "Fl" before "F", "erb"
    // before the e/E case, "max" before the m/M case, so "Fl50" sets anaMin 50 while "F4000" sets
    // anaMax 4000.
    if (begins(t, "Fl")) {
        o.anaMin = std::atof(after(t, 2));
    } else if (begins(t, "F")) {
        o.anaMax = std::atof(after(t, 1));
    } else if (begins(t, "erb")) {
        o.erbFreq = std::atof(afterKey(t, "erbfreq="));
    } else if (begins(t, "anti")) {
        o.antiWeight = std::atof(afterKey(t, "anti_harmonic_peak_weight="));
    } else if (begins(t, "dip")) {
        // dip, vi, E, M, cgn and wf all turn the histogram off; init then prefers viterbi over dip
        // over the score mode, so "dip vi" ends in viterbi.
        o.dip = true;
        o.histogram = false;
    } else if (begins(t, "vi")) {
        o.viterbi = true;
        o.histogram = false;
    } else if (begins(t, "pre")) {
        // preExpGiven lets init tell an explicit exponent from none; the score mode falls back to
        // 0.5 when none was given.
        o.preExp = std::atof(afterKey(t, "pre_process_exp="));
        o.preExpGiven = true;
    } else if (begins(t, "ip")) {
        o.iprimesWeight = std::atof(afterKey(t, "iprimes_weight="));
    } else if (begins(t, "dif")) {
        o.diffStatWeight = std::atof(afterKey(t, "diff_stat_weight="));
    } else if (begins(t, "max")) {
        o.maxAbsFreqDif = std::atof(afterKey(t, "max_abs_freq_dif="));
    } else if (begins(t, "df")) {
        o.dfStd = std::atof(afterKey(t, "df_std="));
    } else if (first == 'E' || first == 'e') {
        // Without a digit ("E" alone) the weight keeps its current value and only the histogram is
        // switched off.
        if (digitAfterFirst(t))
            o.envWeight = std::atof(after(t, 1));
        o.histogram = false;
    } else if (first == 'M' || first == 'm') {
        // Any token starting with m or M other than "max..." lands here; "M" alone keeps the
        // weight already held, which must still be above 0, and the negated test also rejects NaN.
        if (digitAfterFirst(t))
            o.matchWeight = std::atof(after(t, 1));
        // Without the spectral match the score ranks candidates by the envelope alone.
        if (!(o.matchWeight > 0.0))
            throw qvx_2_99_94::ParameterError("analyseurf0::init\n",
                                              "the spectral match weight of <" + t + "> is not above 0\n", -1);
        o.histogram = false;
    } else if (begins(t, "fm")) {
        o.f0Min = std::atof(after(t, 2));
    } else if (begins(t, "cgn")) {
        o.centroidNorm = std::atof(after(t, 3));
        o.histogram = false;
    } else if (begins(t, "fM")) {
        o.f0Max = std::atof(after(t, 2));
    } else if (begins(t, "wf")) {
        o.wfExp = std::atof(afterKey(t, "wfexp="));
        o.histogram = false;
    } else if (begins(t, "ps")) {
        // Any nonzero integer turns salience on, so "ps1" and "psalience=2" both do and "ps0"
        // turns it off; peakSalienceGiven lets it override init's default.
        o.peakSalience = std::atoi(afterKey(t, "psalience=")) != 0;
        o.peakSalienceGiven = true;
    } else {
        return false;
    }
    return true;
}

bool analyseurf0::moduleOption(std::string const& t)
{
    if (begins(t, "sm")) {
        // Both "sm5" and "smoth5" read 5, since afterKey skips the letters of "smoth".
        int const length = std::atoi(afterKey(t, "smoth"));
        // "sm0" is a length of 1; a negative number has no length.
        if (length < 0)
            throw qvx_2_99_94::ParameterError("analyseurf0::init\n",
                                              "the smoothing length " + std::to_string(length) + " of <" + t +
                                                  "> is below 0\n",
                                              -1);
        // Or-ing 1 rounds an even length up to the next odd one (4 becomes 5, 5 stays 5), so the
        // median window has one centre entry.
        mSmoothLength = length | 1;
    } else if (begins(t, "sn")) {
        double const v = std::atof(after(t, 2));
        // Negative values are ignored and leave the threshold as it was.
        if (v >= 0.0)
            mEstimator->setAmpThreshParam(std::max(v, static_cast<double>(kFloatEps)));
    } else if (begins(t, "n")) {
        int const n = std::atoi(after(t, 1));
        // Values outside 1..3 are clamped, "n5" to 3 and "n0" to 1, each with a warning.
        mCandidates = std::clamp(n, 1, 3);
        // The result tables hold three rows.
        if (n != mCandidates)
            ComplexWarning(LookupMessage("analyse-f0:unknownpar"), t.c_str());
    } else if (begins(t, "sub")) {
        int const sub = std::atoi(after(t, 3));
        if (sub < 1)
            throw qvx_2_99_94::ParameterError("analyseurf0::init\n",
                                              "the histogram subdivision " + std::to_string(sub) + " of <" + t +
                                                  "> is below 1\n",
                                              -1);
        // Passed to setSubDivParam in init.
        mSubdivision = sub;
    } else {
        return false;
    }
    return true;
}

bool analyseurf0::raterOption(RaterSettings& r, std::string const& t)
{
    // Every accepted rater token sets requested; "C" and "Cdem" must match exactly, while "Cnp",
    // "Cwf" and "Cws" take a number, as "Cnp8" for eight partials with demodulation on.
    if (t == "C") {
        r.requested = true;
    } else if (t == "Cdem") {
        r.requested = r.demodulate = true;
    } else if (begins(t, "Cnp")) {
        r.requested = r.demodulate = true;
        r.partials = std::atoi(after(t, 3));
    } else if (begins(t, "Cwf")) {
        r.requested = true;
        r.windowFactor = std::atoi(after(t, 3));
    } else if (begins(t, "Cws")) {
        r.requested = true;
        r.quantStep = std::atof(after(t, 3));
    } else {
        return false;
    }
    return true;
}

void analyseurf0::init(ParametresAnalyseur* params)
{
    // 1. A rater of an earlier set-up waits, at its defaults, to be asked for again.
    std::unique_ptr<ConfidenceRater> detached = std::move(mRaterObject);
    // Keeping the old rater lets step 9 reuse it; if no rater is asked for this time, detached is
    // destroyed when init returns.
    if (detached)
        detached->setDefaults();
    // Every setting returns to its default before parsing, so options from an earlier init never
    // carry over.
    mRater = RaterSettings{};
    mSmoothLength = 1;
    mCandidates = 1;
    mSubdivision = 4.0;
    mOptions = Options{};
    mEstimator->resetParams();
    mEstimator->setAmpThreshParam(50);
    // Step 7 overwrites this flag with o.histogram once the options are known.
    mEstimator->setUseHistoFlag(true);
    // 2. - 4.
    if (!params->f0Param.empty())
        parseOptions(params->f0Param);
    Options const& o = mOptions;
    // 5. Linear amplitude and phase, never raised to reassigned frequencies or phase locking.
    params->frameCode = 0x200;
    params->phaseOutput = false;
    params->keepPhase = false;
    Fft::init(params);
    // 6.
    if (!(o.f0Min > 0.0) || !(o.f0Max > 0.0) || !(o.anaMax > 0.0))
        MessageDie(LookupMessage("analyse-f0:f0paramerror"), o.f0Max, o.f0Min, o.anaMax);
    if ((o.anaMin > 0.0 && o.anaMax <= o.anaMin) || o.anaMax <= o.f0Min)
        MessageDie(LookupMessage("analyse-f0:fmaxtoosmall"), o.anaMax);
    if (o.f0Max <= o.f0Min)
        MessageDie(LookupMessage("analyse-f0:f0maxtoosmall"), o.f0Max);
    // 7.
    VelmoraF0::F0& e = *mEstimator;
    e.setHarmThreshParam(0.3);
    e.setDelta_f0Param(0.4f);
    e.setSubDivParam(mSubdivision);
    e.setFreqParams(o.anaMax, o.f0Min, o.f0Max, o.anaMin);
    e.setUseHistoFlag(o.histogram);
    if (!o.histogram) {
        // Only one mode is configured: viterbi wins over dip, and the score mode takes the rest,
        // using preExp only when it was given.
        if (o.viterbi)
            e.setViterbiparams(o.dfStd, o.maxAbsFreqDif, 0, o.wfExp, static_cast<unsigned long>(mCandidates));
        else if (o.dip)
            e.setDIPParams(o.iprimesWeight, o.diffStatWeight, o.preExp, o.antiWeight, o.wfExp, o.erbFreq,
                           static_cast<unsigned long>(mCandidates));
        else
            e.setScoreParams(o.matchWeight, o.envWeight, o.centroidNorm, static_cast<unsigned long>(mCandidates),
                             o.preExpGiven ? o.preExp : 0.5);
    }
    // An explicit ps option wins; otherwise salience is on only for the dip mode without viterbi
    // and with the histogram off.
    e.setUsePeakSalience(o.peakSalienceGiven ? o.peakSalience : o.dip && !o.viterbi && !o.histogram);
    // 8.
    if (mCandidates > 1) {
        // The smoothing queue stores one row per frame, so with several candidates smoothing is
        // turned off with a warning.
        if (mSmoothLength > 1) {
            ComplexWarning(LookupMessage("analyse-f0:smoothdisabled"), mCandidates, mSmoothLength);
            mSmoothLength = 1;
        }
        // Only a warning; the rater below is still built when requested.
        if (mRater.requested && !o.histogram)
            ComplexWarning(LookupMessage("analyse-f0:confdisabled"), mCandidates);
    }
    // 9.
    if (mRater.requested) {
        if (mRater.windowFactor < 1)
            MessageDie(LookupMessage("analyse-f0:badwindowfactor"), mRater.windowFactor);
        if (mRater.partials < 1)
            MessageDie(LookupMessage("analyse-f0:badpartialnum"), mRater.partials);
        // A quant step of exactly 1.0 fails, and so does NaN.
        if (!(mRater.quantStep > 1.0))
            MessageDie(LookupMessage("analyse-f0:badquantstep"), mRater.quantStep);
        // A rater detached in step 1 is reused rather than replaced; setRange receives the checked
        // f0Min and f0Max.
        mRaterObject = detached ? std::move(detached) : std::make_unique<ConfidenceRater>();
        mRaterObject->mQuantStep = static_cast<float>(mRater.quantStep);
        mRaterObject->mWindowFactor = mRater.windowFactor;
        mRaterObject->mPartials = mRater.partials;
        mRaterObject->mDemodulate = mRater.demodulate;
        mRaterObject->setRange(o.f0Min, o.f0Max);
    }
    // Reserving the smoothing length lets smoothedOutput resize these vectors without reallocating
    // during runs.
    mMedianWork.reserve(mSmoothLength);
    mMedianOrder.reserve(mSmoothLength);
}

DataFrame* analyseurf0::fct_connect(Module_Analyseur* module, DataFrame* in)
{
    // 1.
    Fft::fct_connect(module, in);
    // Fft::fct_connect left its own frame in module->mOutput; that frame becomes the private
    // analysis frame and the module's output is replaced below.
    mAnaFrame = module->mOutput;
    mSpectrum.reserve(mAnaFrame->mBD.size());
    // 2.
    DataFrame* out = new_connexion(0, 0, true, DataFrame::Allocator());
    module->mOutput = out;
    out->mWriter = module;
    out->mSampleRate = mAnaFrame->mSampleRate;
    // Both frames need the extended header, which run_analysis copies from out into mAnaFrame on
    // every frame.
    if (!out->mHasExt || !mAnaFrame->mHasExt)
        out->throwError("analyseurf0::fct_connect", "cannot retrieve extended header info\n");
    out->mInfoKind = kF0DataKind;
    // Four floats per candidate, matching writeResults and smoothedOutput.
    out->mInfoValues.reserve(4 * mCandidates);
    mAnaFrame->mInfoValues.reserve(4 * mCandidates);
    // 3.
    double const sr = module->mSampleRate;
    Options& o = mOptions;
    // Both f0 limits must lie below half the sample rate: at a rate of 16000 an f0Max of 8000 is
    // rejected.
    if (o.f0Min >= sr / 2 || o.f0Max >= sr / 2 || o.f0Max <= o.f0Min)
        MessageDie(LookupMessage("analyse-f0:badf0limits"), o.f0Min, o.f0Max);
    // Because o refers to mOptions these clamps persist: at a rate of 16000 an anaMax of 10000
    // becomes 8000 and anaMin is set to -1.
    if (o.anaMax >= sr / 2) {
        o.anaMax = sr / 2;
        o.anaMin = -1.0;
    }
    // If anaMax is below f0Max, f0Max is lowered to it and anaMin is again set to -1.
    if (o.anaMax < o.f0Max) {
        o.f0Max = o.anaMax;
        o.anaMin = -1.0;
    }
    // 4.
    VelmoraF0::F0& e = *mEstimator;
    // The frequencies are sent again because step 3 may have changed them; arrays are adjusted
    // only after the sample rate and FFT size are set.
    e.setFreqParams(o.anaMax, o.f0Min, o.f0Max, o.anaMin);
    e.setSRateParam(sr);
    e.setFFTSizeParam(fftSize(), fftSize() / 2 + 1);
    e.completeInitialisations();
    e.adjustArrays();
    // 5. The rater reads each frame's windowed signal.
    if (mRaterObject) {
        Globals& g = *module->mGlobals;
        int const track = module->mTrack;
        {
            std::lock_guard<std::mutex> const lock(g.windowMutex[track]);
            // Under that track's window mutex the lowest bit of the mode is set and the 0x200 bit
            // cleared, other bits kept.
            g.rawAnalysisMode[track] = (g.rawAnalysisMode[track] | 1) & ~0x200;
        }
        mRaterObject->setup(g, track, fftSize(), e.getF0Max());
        if (mRaterObject->mDemodulate)
            mRaterObject->connectResampler(&g, module->mChannel, fftSize(), module->mSampleRate);
    }
    return out;
}

int analyseurf0::chosenRow() const
{
    // Several candidates, or a mode other than the histogram, always give row 0.
    if (mCandidates != 1 || !mEstimator->getUseHistoFlag())
        return 0;
    int row = 0;
    // The row whose first entry scores highest wins; the strict > keeps the earlier row on ties,
    // so scores 0.2, 0.7, 0.7 give row 1.
    for (int r = 1; r < 3; ++r)
        if (mTable[r][0].score > mTable[row][0].score)
            row = r;
    return row;
}

void analyseurf0::writeResults(DataFrame* out, int row) const
{
    auto put = [&](VelmoraF0::struct_resultats const& r) {
        // Each candidate adds four floats in this order; run_analysis later rescales the third of
        // each group.
        for (float v : {r.f0, r.score, r.ampl_reelle, r.coeff_bon_pitch})
            out->mInfoValues.push_back(v);
    };
    if (mCandidates == 1) {
        put(mTable[row][0]);
        return;
    }
    if (!mEstimator->getUseHistoFlag()) {
        for (int r = 0; r < mCandidates; ++r)
            put(mTable[r][0]);
        return;
    }
    // The rows of highest score, highest first (the earlier of equals first),
    // by insertion: a library sort may take a buffer from the heap.
    int order[3] = {0, 1, 2};
    // Scores 0.1, 0.5, 0.3 order the rows 1, 2, 0, so two candidates write rows 1 and 2.
    for (int i = 1; i < 3; ++i)
        for (int j = i; j > 0 && mTable[order[j]][0].score > mTable[order[j - 1]][0].score; --j)
            std::swap(order[j], order[j - 1]);
    for (int r = 0; r < mCandidates; ++r)
        put(mTable[order[r]][0]);
}

void analyseurf0::queueEntry(VelmoraF0::struct_resultats const& result, double time)
{
    // A node of an entry already dropped keeps its storage.
    if (Entry* spare = mSmoothQueue.take_free()) {
        *spare = {result, time};
        mSmoothQueue.push_back(*spare);
    } else {
        mSmoothQueue.push_back({result, time});
    }
}

// Walks from the front on each call, so index must be below the queue size; callers check mCursor
// against the size first.
analyseurf0::Entry& analyseurf0::entryAt(int index) { return *std::next(mSmoothQueue.begin(), index); }

int analyseurf0::smoothedOutput(DataFrame* out, int status)
{
    int const m = mSmoothLength;
    // Nothing is written until m frames are queued, unless the input has ended, so inputs shorter
    // than m still drain.
    if (mQueued < m && status != ISEOF)
        return ISSKIP;
    // While entries remain this reports ISACTIV (or ISLOOP if that came in), even when the input
    // status was ISEOF; ISEOF comes back only once the cursor reaches the end.
    int result = status == ISLOOP ? ISLOOP : ISACTIV;
    int const h = m / 2;
    auto emit = [&](VelmoraF0::struct_resultats const& r, double time) {
        out->mTime = time;
        for (float v : {r.f0, r.score, r.ampl_reelle, r.coeff_bon_pitch})
            out->mInfoValues.push_back(v);
    };
    int const size = static_cast<int>(std::distance(mSmoothQueue.begin(), mSmoothQueue.end()));
    // The first h outputs have no full window around them and copy the oldest entries unchanged,
    // advancing mCursor without removing anything, as those entries are still needed in later
    // windows.
    if (mOutputCount < h) {
        if (mCursor >= size)
            return ISEOF;
        Entry const& e = entryAt(mCursor++);
        emit(e.first, e.second);
    } else if (mOutputCount > mQueued - 1 - h) {
        if (mCursor >= size)
            return ISEOF;
        Entry const& e = entryAt(mCursor++);
        emit(e.first, e.second);
        mSmoothQueue.pop_front();
        --mCursor;
    } else {
        // The median F0 of the m oldest entries picks the entry (or the mean of two) to report.
        int const count = std::min(m, size);
        mMedianWork.resize(count);
        mMedianOrder.resize(count);
        auto it = mSmoothQueue.begin();
        for (int i = 0; i < count; ++i, ++it) {
            mMedianWork[i] = it->first.f0;
            mMedianOrder[i] = i;
        }
        std::sort(mMedianOrder.begin(), mMedianOrder.end(),
                  [&](int a, int b) { return mMedianWork[a] < mMedianWork[b]; });
        // mMedianOrder holds queue indices sorted by f0: for f0 values 100, 0, 102, 101, 250 it is
        // 1, 0, 3, 2, 4, and the middle index 3 selects f0 101 along with that entry's other
        // fields.
        int const hi = mMedianOrder[count / 2];
        int const lo = count % 2 ? hi : mMedianOrder[count / 2 - 1];
        VelmoraF0::struct_resultats r = entryAt(hi).first;
        if (lo != hi) {
            VelmoraF0::struct_resultats const& a = entryAt(lo).first;
            r = {(a.f0 + r.f0) / 2, (a.score + r.score) / 2, (a.ampl_reelle + r.ampl_reelle) / 2,
                 (a.coeff_bon_pitch + r.coeff_bon_pitch) / 2};
        }
        emit(r, entryAt(mCursor).second);
        // The increment and decrement around pop_front leave mCursor at h, still the window centre
        // once the front entry is gone.
        ++mCursor;
        mSmoothQueue.pop_front();
        --mCursor;
    }
    ++mOutputCount;
    return result;
}

int analyseurf0::run_analysis(DataFrame* in, DataFrame* out)
{
    // 1.
    if (!out->mHasExt)
        out->throwError("analyseurf0::run_analysis", "cannot retrieve extended header info\n");
    // The private frame takes the header of out, and its extended part only when it has one,
    // before the base analysis fills it.
    static_cast<FrameHeaderBase&>(*mAnaFrame) = *out;
    if (mAnaFrame->mHasExt)
        static_cast<FrameHeaderExt&>(*mAnaFrame) = *out;
    // resize(0) empties the values while keeping the capacity reserved in fct_connect.
    out->mInfoValues.resize(0);
    out->mInfoKind = kF0DataKind;
    // 2. The analysis transforms nothing.
    if (in) {
        for (auto& d : in->mTranspMap)
            d = 1.0;
        in->mTransposition = 1.0;
    }
    // 3.
    int status = Fft::run_analysis(in, mAnaFrame);
    // 4. - 5.
    int row = 0;
    bool const smoothing = mSmoothLength > 1;
    if (status == ISACTIV || status == ISLOOP) {
        // The estimator reads a copy of the spectrum in mSpectrum, viewed as an array of
        // struct_fft.
        mSpectrum.resize(mAnaFrame->mBD.size());
        std::copy(mAnaFrame->mBD.begin(), mAnaFrame->mBD.end(), mSpectrum.begin());
        mEstimator->f0_sur_un_spectre(0.0, reinterpret_cast<VelmoraF0::struct_fft*>(mSpectrum.data()), mTable,
                                      mTable2);
        row = chosenRow();
        if (smoothing)
            queueEntry(mTable[row][0], mAnaFrame->mTime);
        // mQueued counts every frame given a row, zero frames included, and is what smoothedOutput
        // compares against.
        ++mQueued;
    } else if (status == ISZERO) {
        // A zero frame zeroes the first mCandidates rows and queues an all-zero entry, so it still
        // takes part in the median.
        for (int r = 0; r < mCandidates; ++r)
            mTable[r][0] = {0.0f, 0.0f, 0.0f, 0.0f};
        if (smoothing)
            queueEntry({0.0f, 0.0f, 0.0f, 0.0f}, mAnaFrame->mTime);
        ++mQueued;
    }
    // 6. - 7.
    if (!smoothing) {
        // Without smoothing, any status but ISEOF writes the current table contents with the
        // frame's time.
        if (status != ISEOF) {
            out->mTime = mAnaFrame->mTime;
            writeResults(out, row);
        }
    } else {
        status = smoothedOutput(out, status);
    }
    // 8. The harmonic amplitude: from a sum of squares to an amplitude.
    if (!out->mInfoValues.empty()) {
        // The factor is 2 when the owner both normalises and only analyses, else twice the frame's
        // mAmpScale; a stored 0.25 with factor 2 becomes 1.0.
        float const a = owner()->mNormalise && owner()->mAnalysisOnly ? 2.0f : 2.0f * mAnaFrame->mAmpScale;
        // Index 2 of each four-float group holds ampl_reelle.
        for (int i = 2; i < out->mInfoValues.size(); i += 4)
            out->mInfoValues[i] = a * std::sqrt(out->mInfoValues[i]);
    }
    // 9.
    if (mRaterObject)
        status = mRaterObject->run(in, out, status);
    return status;
}

void analyseurf0::fct_print(Module_Analyseur* module)
{
    Fft::fct_print(module);
    // Values are read back from the estimator, so after fct_connect they show any clamp to half
    // the sample rate.
    VelmoraF0::F0 const& e = *mEstimator;
    ComplexParamMess("\n%s\n", LookupMessage("analyse-f0:moduletype"));
    ComplexParamMess(LookupMessage("analyse-f0:f0min"), e.getF0Min());
    ComplexParamMess(LookupMessage("analyse-f0:f0max"), e.getF0Max());
    ComplexParamMess(LookupMessage("analyse-f0:Fmax"), e.getF0AnaMax());
    ComplexParamMess(LookupMessage("analyse-f0:normthres"), e.getAmpThreshParam());
    ComplexParamMess(LookupMessage("analyse-f0:Smooth"), mSmoothLength);
    ComplexParamMess(LookupMessage("analyse-f0:freqcount"), mCandidates);
    ComplexParamMess(LookupMessage("analyse-f0:usehisto"), onOff(e.getUseHistoFlag()));
    if (!e.getUseHistoFlag()) {
        // With the histogram off, getIsDIP chooses between the dip weights and the spectral-match
        // weights.
        if (e.getIsDIP()) {
            ComplexParamMess(LookupMessage("analyse-f0:dip"));
            ComplexParamMess(LookupMessage("analyse-f0:wfexp"), e.getPrimesWeightExp());
            ComplexParamMess(LookupMessage("analyse-f0:iprimes_weight"), e.getIPrimesWeight());
            ComplexParamMess(LookupMessage("analyse-f0:diff_stat_weight"), e.getDiffStatWeight());
        } else {
            ComplexParamMess(LookupMessage("analyse-f0:specma"), e.getSpecMatchWeight());
            ComplexParamMess(LookupMessage("analyse-f0:envwei"), e.getEnvDifWeight());
            ComplexParamMess(LookupMessage("analyse-f0:cgnorm"), e.getCentroidPosNorm());
        }
    }
    if (e.getUsePeakSalience()) {
        ComplexParamMess(LookupMessage("analyse-f0:use_peak_salience"), onOff(true));
        ComplexParamMess(LookupMessage("analyse-f0:erb_freq_ctrl"), e.getPrimesErbFreqCtrl());
    }
    ComplexParamMess(LookupMessage("analyse-f0:confidence"), onOff(mRater.requested));
    // These come from mRater as parsed; the partial count is shown only with demodulation on.
    if (mRater.requested) {
        ComplexParamMess(LookupMessage("analyse-f0:windowfactor"), mRater.windowFactor);
        ComplexParamMess(LookupMessage("analyse-f0:quantstep"), mRater.quantStep);
        ComplexParamMess(LookupMessage("analyse-f0:demodulate"), onOff(mRater.demodulate));
        if (mRater.demodulate)
            ComplexParamMess(LookupMessage("analyse-f0:partialnum"), mRater.partials);
    }
}

void analyseurf0::reset()
{
    if (mRaterObject)
        mRaterObject->clear();
    // Counters, cursor and queue are cleared and mCandidates goes back to 1; the rater object is
    // kept but cleared.
    mQueued = 0;
    mOutputCount = 0;
    mCandidates = 1;
    mCursor = 0;
    while (mSmoothQueue.begin() != mSmoothQueue.end())
        mSmoothQueue.pop_front();
    Fft::reset();
}

char const* version_f0() { return "analyse-f0 2.99.94"; }
