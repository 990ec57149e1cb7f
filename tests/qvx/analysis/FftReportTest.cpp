/*
 * Checks the text report that fct_print writes for a connected FFT analysis. The Report helper
 * loads the catalogue, sets the channel count and builds a chain through a configure callback. Its
 * `print` then captures the report and normalises each line to "label: value". The tests build
 * analyses with chosen settings and look for the lines those settings must produce: inter-channel
 * locking, remix gains, voiced/unvoiced estimation, smoothing, envelope and transient detection.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>

#include "FftChain.h"
#include "MessageCapture.h"
#include "QvxTestSupport.h"
#include "TestEnvironment.h"

namespace {

using qvx_test::AnalysisRig;
using qvx_test::FftChain;
using testing::HasSubstr;
using testing::Not;

// One channel's analysis, connected, whose report the test reads.
struct Report {
    // The catalogue and channel count are set before the chain is built, so the chain is made with
    // them.
    explicit Report(FftChain::Configure const& configure = {}, int channels = 1) : rig(1024, 48000.0)
    {
        qvx_test::loadBuiltCatalogue();
        rig.globals.channels = channels;
        chain = std::make_unique<FftChain>(rig, configure);
    }

    // The report as "label: value" lines, without the column padding.
    std::string print()
    {
        // Cleared so the text read back is only this report, not messages from building the chain.
        capture.clear();
        fft().fct_print(chain->module.get());
        std::istringstream in(capture.output());
        std::string out, line;
        // Strips leading spaces, trailing spaces and spaces before a colon; for example, "  noise
        // gain    : 1.000 " becomes "noise gain: 1.000".
        static std::regex const padding(R"(^ +| +$| +(?=:))");
        // Lines that are empty or only spaces are dropped.
        while (std::getline(in, line))
            if (line.find_first_not_of(' ') != std::string::npos)
                out += std::regex_replace(line, padding, "") + "\n";
        return out;
    }
    Fft& fft() { return *chain->fft; }

    // Declared first, so it is constructed before the rig and chain and destroyed after them.
    qvx_test::MessageCapture capture;
    AnalysisRig rig;
    // Held by pointer so the chain is built in the constructor body, after the channel count is
    // set.
    std::unique_ptr<FftChain> chain;
};

TEST(FftReportTest, InterChannelLinesFollowTheChannelCountAndFrequency)
{
    // One channel prints no inter-channel lines. Two channels print "off" with no frequency, and a
    // maximum frequency of 500 turns locking on and lists channels 0 and 1.
    EXPECT_THAT(Report().print(), Not(HasSubstr("inter-channel")));
    std::string const off = Report({}, 2).print();
    EXPECT_THAT(off, HasSubstr("inter-channel phase locking: off\n"));
    EXPECT_THAT(off, Not(HasSubstr("inter-channel locking up to")));
    std::string const on = Report([](ParametresAnalyseur&, Globals& g) { g.parametres.icpsMaxFreq = 500.0; }, 2).print();
    EXPECT_THAT(on, HasSubstr("inter-channel phase locking: on\n"
                              "inter-channel locking up to: 500.0 Hz\n"
                              "inter-channel locking channels: 0, 1\n"));
}

// A constant prints its value, a break-point file its range, a slot the
// unbounded range (its values arrive while the run goes on).
TEST(FftReportTest, RemixGainsPrintTheirValueOrRange)
{
    // The break-point file holds the values 0.25, 2.5 and 1, so its printed range is 0.250 to
    // 2.500.
    testing_support::TempDir dir;
    std::string const file = (dir / "gain.bpf").string();
    std::ofstream(file) << "0 0.25\n1 2.5\n2 1\n";
    struct Case {
        std::string remix;
        char const* line;
    } const cases[] = {
        {"0.5", "sinusoid gain: 0.500\nnoise gain: 1.000\n"},
        {file + ",0.3", "sinusoid gain: from 0.250 to 2.500\nnoise gain: 0.300\n"},
        {"@3@", "sinusoid gain: from -inf to inf\n"},
    };
    // "file,0.3" sets the sinusoid gain from the file and the noise gain to 0.3. A plain "0.5"
    // leaves the noise gain at 1.000.
    for (Case const& c : cases) {
        Report r([&](ParametresAnalyseur& p, Globals&) { p.vuRemix = c.remix; });
        EXPECT_THAT(r.print(), HasSubstr(c.line)) << c.remix;
    }
}

// The noise error level "0.2,0.05" prints as a level of 0.200 and a range of 0.050. The remaining
// lines in the expected block are the values printed when nothing else is set.
TEST(FftReportTest, VoicedUnvoicedBlock)
{
    Report r([](ParametresAnalyseur& p, Globals& g) {
        g.vufRequest = 1;
        p.vuNoiseErrLevel = "0.2,0.05";
        p.vuLowSinPartLimit = "0.4";
    });
    std::string const text = r.print();
    EXPECT_THAT(text, HasSubstr("voiced/unvoiced estimation: on\n"
                                "noise error level: 0.200\n"
                                "noise error level range: 0.050\n"
                                "lowest sinusoid part: 0.400\n"
                                "sinusoid part force: 1.000\n"
                                "voiced/unvoiced bands: 6.0\n"
                                "voiced/unvoiced smoothing: -4.00\n"
                                "voiced/unvoiced ratio threshold: 0.300\n"
                                "voiced/unvoiced ratio bounds: 4000 Hz, 12000 Hz\n"
                                "demodulation: off\n"));

    // Unset limits read off; a demodulation mode outside 0-3 prints no mode
    // (bit 8 also leaves the sinusoid part force unset).
    Report unsetRun([](ParametresAnalyseur& p, Globals& g) {
        g.vufRequest = 1;
        p.vuDemod = 8;
    });
    std::string const unset = unsetRun.print();
    // With the sinusoid-part limit left empty, the report prints "off" for it as well as for the
    // force.
    EXPECT_THAT(unset, HasSubstr("lowest sinusoid part: off\nsinusoid part force: off\n"));
    EXPECT_THAT(unset, Not(HasSubstr("demodulation")));
}

// A given limit that asks for estimation is the smoothing; a fixed one turns it off.
TEST(FftReportTest, SmoothingFollowsTheGivenLimit)
{
    // "-2" asks for estimation and prints as a smoothing of −2.00; "3000" is a fixed limit and
    // turns smoothing off.
    struct Case {
        char const* vuf;
        char const* line;
    } const cases[] = {
        {"-2", "voiced/unvoiced smoothing: -2.00\n"},
        {"3000", "voiced/unvoiced smoothing: off\n"},
    };
    for (Case const& c : cases) {
        Report r([&](ParametresAnalyseur&, Globals& g) {
            g.vufRequest = 1;
            g.canal[0].vufText = c.vuf;
            // The curve is built from the same text as the channel's limit and mapped to channel
            // 0.
            g.vufCurves[0].initFromFileOrConst(c.vuf);
            g.vufCurves[0].addChannelToMap(0);
        });
        EXPECT_THAT(r.print(), HasSubstr(c.line)) << c.vuf;
    }
}

// With no envelope setting, the report shows transposition off and no order line.
TEST(FftReportTest, EnvelopeBlockFollowsKeepEnvelopeAndRequest)
{
    Report plain;
    std::string const none = plain.print();
    EXPECT_THAT(none, HasSubstr("envelope transposition: off\n"));
    EXPECT_THAT(none, Not(HasSubstr("envelope order")));

    Report r([](ParametresAnalyseur& p, Globals&) { p.lpcOrder = "24"; });
    // The flag is set after the chain is built, so the report reads it when printing. It is
    // cleared again after that print.
    r.rig.globals.envTranspositionGiven = true;
    EXPECT_THAT(r.print(), HasSubstr("envelope transposition: on\nenvelope order: 24\n"));
    r.rig.globals.envTranspositionGiven = false;
    // Asking for the envelope alone prints an order of 30 while transposition stays off.
    Report requested([](ParametresAnalyseur& p, Globals&) { p.envelopeOn = true; });
    EXPECT_THAT(requested.print(), HasSubstr("envelope transposition: off\nenvelope order: 30\n"));
}

// The detection settings of a connected analysis that preserves transients.
TEST(FftReportTest, DetectionBlock)
{
    Report r([](ParametresAnalyseur& p, Globals&) {
        p.transientPreserve = 1;
        p.tdBandLow = 1000.0f;
        p.tdBandHigh = 4000.0f;
        p.tdMinOffset = 0.01f;
        p.tdMaxKeepTime = 0.2;
        p.harmPartials = 6;
        p.harmCoverCriterion = 0;
        p.tdClickLength = 0.002f;
        p.tdRelax = "0.05";
    });
    std::string const text = r.print();
    std::string const expected = "transients: preserved\n"
                                 "transient detection settings:\n"
                                 "transient band entries: 10.00";
    // With these settings, the transient band entry count prints as 10.00.
    EXPECT_THAT(text, HasSubstr(expected));
    // erfc(2.5 / sqrt 2) for the default 2.5 standard deviations.
    EXPECT_THAT(text, HasSubstr("transient false-alarm rate: 0.01241"));
    // 1000 and 4000 Hz in bins of 46.875 Hz.
    EXPECT_THAT(text, HasSubstr("transient detection band: 984.4 Hz to 3984.4 Hz\n"));
    // The mean transient time of the default threshold 1.4 over a window of
    // 1024: (e^(1.4 - 0.7087 * 1.4) + 0.9) * 0.05 * 1024 / 48000 s.
    EXPECT_THAT(text, HasSubstr("transient least amplitude: 0.000\n"
                                "transient least relative level: 0.000\n"
                                "transient minimum offset: 0.0100 s\n"
                                "transient longest wait: 0.2000 s\n"
                                "transient evaluation exponent: 2.000\n"
                                "mean transient time: 0.0026 s\n"));
    // A criterion of 0 prints as "bin coverage", and the given 6 partials print as 6.
    EXPECT_THAT(text, HasSubstr("harmonic transient bands: off\n"
                                "harmonic band criterion: bin coverage\n"
                                "harmonic band partials: 6\n"));
    // The relaxation time prints the 0.05 given, and the click length prints 0.002 s. The mean
    // transient time checked above works out to (e^0.4078 + 0.9) · 0.05 · 1024 / 48000 ≈ 0.00256
    // s, printed as 0.0026.
    EXPECT_THAT(text, HasSubstr("transient amplitude factor: 1.000\n"
                                "transient relaxation time: 0.0500\n"
                                "transient relaxation target: 1.000\n"
                                "transient click length: 0.0020 s\n"
                                "detection algorithm: 5\n"
                                "voiced/unvoiced estimation: off\n"));

    // An empty band reaches to half the rate; without an offset or a level
    // the wait is not printed; without relaxation its lines are not either.
    Report bare([](ParametresAnalyseur& p, Globals&) {
        p.transientPreserve = 1;
        p.tdBandLow = 1000.0f;
        p.tdBandHigh = 1000.0f;
        p.tdMaxKeepTime = 0.2;
    });
    std::string const bareText = bare.print();
    // A band whose low and high edges are equal (1000 Hz) reaches up to 24000 Hz, half of the
    // 48000 Hz rate. Its low edge still prints as bin 21 × 46.875 = 984.4 Hz.
    EXPECT_THAT(bareText, HasSubstr("transient detection band: 984.4 Hz to 24000.0 Hz\n"));
    EXPECT_THAT(bareText, Not(HasSubstr("longest wait")));
    EXPECT_THAT(bareText, Not(HasSubstr("relaxation")));
}

} // namespace
