#include "api/PlainEntries.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "QvxRunDriver.h"
#include "QvxTestSupport.h"
#include "ToneFit.h"
#include "api/FrameAccess.h"
#include "api/QVXConfigInfo.h"
#include "api/RunInterface.h"
#include "api/TransformBuilder.h"
#include "framework/Parametres.h"

// The plain entries that the player object does not call, driven as a
// caller of the library would: cross synthesis of two inputs, frames fed at
// their own positions, the glottal shape set from outside.

namespace {

using namespace qvx_2_99_94;

constexpr double kRate = 44100.0;
constexpr double kPi = 3.141592653589793;

std::string storedText() { return qvx_test::storedErrorText(); }

void quietCatalogue()
{
    static bool const once = (qvx_test::loadBuiltCatalogue(), qvx_setquiet(1), true);
    (void)once;
}

std::vector<short> shortSine(double frequency, double amplitude, std::size_t frames)
{
    std::vector<short> x(frames);
    for (std::size_t i = 0; i < frames; ++i)
        x[i] = static_cast<short>(std::lround(32767 * amplitude * std::sin(2 * kPi * frequency * i / kRate)));
    return x;
}

// Takes every frame the run holds, as short samples scaled back to [-1, 1].
void takeShort(QVX_handleS* h, int level, std::vector<float>& out)
{
    std::vector<short> chunk(4096);
    while (level > 0) {
        int const got = qvx_getOutput(h, chunk.data(), std::min<int>(level, static_cast<int>(chunk.size())));
        if (got <= 0)
            return;
        for (int i = 0; i < got; ++i)
            out.push_back(chunk[i] / 32767.f);
        level -= got;
    }
}

// A cross synthesis takes amplitudes, frequencies and phases from the two
// inputs by the weights it is made with, and by those set while it runs:
// weights (1, 0, 1, 0) give the first input's tone at its level, weights
// (0, 1, 0, 1) the second's.
TEST(PlainEntriesTest, CrossSynthesisFollowsItsWeights)
{
    quietCatalogue();
    // Phase locking (flag bit 0) lets the bins of the second input's peak
    // take its shape when they change source; without it each bin keeps
    // the phase offset it had, and the tone comes out 12 dB low.
    QVX_handleS* h = qvx_init_crossX(1, 1024, 1024, 0, 44100, 4, 1, 0, 1, 0, 0, 1, 64, 0.25, 1);
    ASSERT_NE(h, nullptr) << storedText();
    std::size_t const half = 64 * 1400;
    std::vector<short> const first = shortSine(440, 0.5, 2 * half), second = shortSine(1000, 0.2, 2 * half);
    std::vector<float> out;
    for (std::size_t i = 0; i + 64 <= first.size(); i += 64) {
        if (i == half)
            qvx_set_crossx_params(h, 0, 1, 0, 1, 0, 1);
        int const level = qvx_process2(h, first.data() + i, second.data() + i, 64);
        ASSERT_GE(level, 0) << storedText();
        takeShort(h, level, out);
    }
    qvx_deinit(h);
    ASSERT_GT(out.size(), half + 44100);
    struct Part {
        std::size_t from;
        double frequency, amplitude;
    } const parts[] = {{half / 4, 440, 0.5}, {half + half / 2, 1000, 0.2}};
    for (Part const& p : parts) {
        qvx_test::ToneFit const fit =
            qvx_test::fitTone(out, static_cast<int>(p.from), static_cast<int>(p.from + 22050), p.frequency, kRate);
        EXPECT_NEAR(20 * std::log10(fit.amplitude / p.amplitude), 0.0, 0.5) << p.frequency << " Hz";
        EXPECT_LT(fit.restDb, -60) << p.frequency << " Hz";
    }
}

// The glottal shape given from outside reaches every frame read after it:
// a true-envelope run whose Rd is a real-time slot, its frames given out.
TEST(PlainEntriesTest, GlottisRdSetFromOutsideReachesTheFrames)
{
    quietCatalogue();
    std::string const f0File =
        qvx_test::writeFile(std::filesystem::temp_directory_path() / "qvx_plain_entries_f0.txt", "0 150\n10 150\n");
    auto argv = std::make_unique<ArgVector>(40);
    for (char const* a : {"qvx", "-quiet", "-nmt", "-numC", "1", "-M2048", "-N2048", "-R44100", "-Imem", "-oversamp",
                          "4", "-Afft", "1t,2", "-envf0max", "160", "-envp", "1", "-envrd", "@0@", "-envglmrk", "1",
                          "-transke", "100", "-F0"})
        argv->add(a);
    argv->add(f0File.c_str());
    argv->add(Parametres::mcDataFrameMemOutput);
    std::unique_ptr<QVXConfigInfo> info(makeHandle(std::move(argv), 256, 0, QVXConfigInfo::kSpectral));
    ASSERT_NE(info, nullptr) << storedText();
    info->glottisRdSlot = 0;
    QVX_handleS* h = info->handle();
    double const times[2] = {0.0, 10.0}, values[2] = {150.0, 150.0};
    qvx_setMBpF0(h, 0, 2, times, values);
    std::vector<float> x(256 * 172);
    for (std::size_t i = 0; i < x.size(); ++i)
        x[i] = static_cast<float>(0.3 * (2 * std::fmod(150.0 * i / kRate, 1.0) - 1));
    std::vector<double> rds;
    DataFrame* frame = createDataFrame();
    auto drain = [&] {
        int level = 0;
        while (getOutput<DataFrame*>(info->run, &frame, 1, &level) == 1)
            rds.push_back(getRd(frame));
    };
    // The handle's own transposition replaces the run's at the first block: keep the envelope.
    qvx_set_transpose_keepenv(h, 100);
    qvx_set_glottis_Rd(h, 1.3);
    std::size_t switchedAt = 0;
    for (std::size_t i = 0; i + 256 <= x.size(); i += 256) {
        if (i == 256 * 86) {
            qvx_set_glottis_Rd(h, 0.7);
            switchedAt = rds.size();
        }
        ASSERT_GE(qvx_process_f(h, x.data() + i, 256), 0) << storedText();
        drain();
    }
    qvx_finish(h, 0);
    drain();
    destroyDataFrame(frame);
    ASSERT_GT(switchedAt, 10u);
    ASSERT_GT(rds.size(), switchedAt + 10);
    for (std::size_t i = 0; i < switchedAt; ++i)
        EXPECT_FLOAT_EQ(rds[i], 1.3f) << "frame " << i;
    // The frames read before the change but given out after it keep the old value; once changed, it stays.
    auto const first = std::find_if(rds.begin() + switchedAt, rds.end(), [](double r) { return r != 1.3f; });
    ASSERT_NE(first, rds.end());
    for (auto it = first; it != rds.end(); ++it)
        EXPECT_FLOAT_EQ(*it, 0.7f) << "frame " << it - rds.begin();
}

// Frames fed one by one at their own positions, as short samples.
TEST(PlainEntriesTest, FramesFedAtTheirPositionsAreResynthesised)
{
    quietCatalogue();
    qvx_test::TransformHandle run(0, 0);
    ASSERT_NE(run.h, nullptr) << storedText();
    int const W = qvx_getWindowSize(run.h, 0);
    ASSERT_GT(W, 0);
    std::vector<short> const x = shortSine(440, 0.5, 3 * 44100);
    std::vector<short> wrong(static_cast<std::size_t>(W) + 1);
    EXPECT_EQ(qvx_process_frame(run.h, wrong.data(), W + 1, 0.0), -1);
    EXPECT_EQ(storedText(), "processFrame called with wrong frame size");
    std::vector<float> out;
    int const hop = 256;
    for (std::size_t p = 0; p + W <= x.size(); p += hop) {
        int const level = qvx_process_frame(run.h, x.data() + p, W, static_cast<double>(p));
        ASSERT_GE(level, 0) << storedText();
        takeShort(run.h, level, out);
    }
    ASSERT_GT(out.size(), 44100u);
    qvx_test::ToneFit const fit = qvx_test::fitTone(out, 22050, 44100, 440, kRate);
    EXPECT_NEAR(20 * std::log10(fit.amplitude / 0.5), 0.0, 0.5);
    EXPECT_LT(fit.restDb, -30);
}

// Whether the report has a parameter line of this label (the value, when
// given, after the column's colon).
bool hasLine(std::string const& report, std::string const& label, std::string const& value)
{
    std::size_t begin = 0;
    while (begin < report.size()) {
        std::size_t const end = std::min(report.find('\n', begin), report.size());
        std::string const line = report.substr(begin, end - begin);
        std::string const tail = ": " + value;
        if (line.rfind(" " + label, 0) == 0 &&
            (value.empty() || (line.size() >= tail.size() && line.compare(line.size() - tail.size(), tail.size(), tail) == 0)))
            return true;
        begin = end + 1;
    }
    return false;
}

// The settings a run made with "-v" prints, with these options after the
// common ones; empty when the run cannot be made.
std::string verboseReport(std::vector<char const*> const& options)
{
    auto argv = std::make_unique<ArgVector>(40);
    for (char const* a : {"qvx", "-v", "-nmt", "-numC", "1", "-M2048", "-N2048", "-R44100", "-Imem", "-Z", "-Afft",
                          "1t,2", "-envf0max", "160", "-transke", "100"})
        argv->add(a);
    for (char const* a : options)
        argv->add(a);
    argv->add("--");
    qvx_setquiet(0);
    testing::internal::CaptureStderr();
    QVXConfigInfo* info = makeHandle(std::move(argv), 64, 0, QVXConfigInfo::kSound);
    std::string const report = testing::internal::GetCapturedStderr();
    qvx_setquiet(1);
    if (info == nullptr)
        return {};
    qvx_deinit(info->handle());
    return report;
}

// A run made with "-v" prints its settings; the envelope processor's lines
// name the scaling, warping and glottal settings it was given, with the
// option texts unchanged.
TEST(PlainEntriesTest, EnvelopeSettingsReport)
{
    quietCatalogue();
    struct Line {
        std::string label, value;
    };
    struct Case {
        std::vector<char const*> options;
        std::vector<Line> present;
        std::vector<std::string> absent;
    } const cases[] = {
        {{}, {}, {"envelope scaling", "envelope warping", "glottal", "Glottic"}},
        {{"-envscal", "0.5,2"},
         {{"envelope scaling", "0.5"}, {"envelope level measured as the loudness-weighted mean", ""},
          {"envelope level scaling", "2"}},
         {"glottal shape", "envelope warping"}},
        {{"-envwarp", "@0@"}, {{"envelope warping", "@0@"}}, {"envelope scaling"}},
        {{"-envrd", "1.2"}, {{"glottal shape Rd", "1.2"}, {"glottal model epsilon", ""}}, {"Glottic"}},
        {{"-envrd", "0"}, {{"glottal shape Rd", "0"}, {"Glottic Puls Estimator", ""}}, {"glottal model epsilon"}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.options.empty() ? "no envelope settings" : c.options[0]);
        std::string const report = verboseReport(c.options);
        ASSERT_FALSE(report.empty()) << storedText();
        // The envelope processor's part of the analysis module's lines.
        std::size_t const from = report.find("FFT analysis module");
        ASSERT_NE(from, std::string::npos) << report;
        std::string const analysis = report.substr(from);
        for (Line const& line : c.present)
            EXPECT_TRUE(hasLine(analysis, line.label, line.value)) << line.label << ": " << line.value << "\n"
                                                                    << analysis;
        for (std::string const& text : c.absent)
            EXPECT_EQ(analysis.find(text), std::string::npos) << text << "\n" << analysis;
    }
}

// Each setting is one line: the printer ends the line itself, so empty
// lines only come before a module's title or the closing dashes, or after
// the detection algorithm's line, which asks for one.
TEST(PlainEntriesTest, SettingsReportHasNoEmptyLineBetweenEntries)
{
    quietCatalogue();
    for (auto const& options : std::vector<std::vector<char const*>>{
             {"-P1", "-envscal", "0.5,2", "-envrd", "1.2"}, {"-envscal", "0.5,2", "-envwarp", "@0@", "-envrd", "0"}}) {
        std::string const report = verboseReport(options);
        ASSERT_FALSE(report.empty()) << storedText();
        std::vector<std::string> lines;
        for (std::size_t begin = 0; begin < report.size();) {
            std::size_t const end = std::min(report.find('\n', begin), report.size());
            lines.push_back(report.substr(begin, end - begin));
            begin = end + 1;
        }
        int entries = 0;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (lines[i].empty()) {
                std::size_t next = i + 1;
                while (next < lines.size() && lines[next].empty())
                    ++next;
                bool const afterDetection = i > 0 && lines[i - 1].find("detection algorithm") != std::string::npos;
                bool const beforeTitle = next == lines.size() || lines[next][0] != ' ';
                EXPECT_TRUE(afterDetection || beforeTitle) << "after \"" << (i > 0 ? lines[i - 1] : "") << "\"\n"
                                                           << report;
            } else if (lines[i][0] == ' ') {
                ++entries;
            }
        }
        EXPECT_GT(entries, 40) << report;
        EXPECT_TRUE(hasLine(report, "envelope level measured as the loudness-weighted mean", "")) << report;
    }
}

// Nothing sets the underflow flag: a caller that asks for more output than
// a run holds is answered with what there is.
TEST(PlainEntriesTest, UnderflowIsNeverReported)
{
    quietCatalogue();
    qvx_test::TransformHandle run(0, 0);
    ASSERT_NE(run.h, nullptr) << storedText();
    std::vector<float> out(4096);
    EXPECT_EQ(qvx_getOutput_f(run.h, out.data(), 4096), 0);
    EXPECT_EQ(qvx_isUnderflow(run.h), 0);
    std::vector<float> const in(4096, 0.25f);
    ASSERT_GE(qvx_process_f(run.h, in.data(), 4096), 0);
    EXPECT_LT(qvx_getOutput_f(run.h, out.data(), 4096), 4096);
    EXPECT_EQ(qvx_isUnderflow(run.h), 0);
}

} // namespace
