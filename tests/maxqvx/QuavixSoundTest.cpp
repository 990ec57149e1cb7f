// quavix.play~ end to end: maxrun plays a sox-made buffer~ through the
// library's run and writes the outlets to a file, which is measured here.

#include "TestEnvironment.h"
#include "VowelSignal.h"
#include "maxhost/SoundFiles.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace {

constexpr double kRate = 44100;

struct Played {
    int status = -1;
    std::string out;
    std::string err;
    maxhost::SoundData sound;

    std::vector<float> channel(int c) const
    {
        std::vector<float> v(static_cast<size_t>(sound.frames));
        for (long i = 0; i < sound.frames; ++i)
            v[static_cast<size_t>(i)] = sound.samples[static_cast<size_t>(i * sound.channels + c)];
        return v;
    }
};

class QuavixSound : public testing::Test {
protected:
    void sox(const std::string& name, const std::string& synth, int channels = 1)
    {
        // Repeatable: the noise of a synth is the same in every run.
        std::string command = "sox -R -n -r 44100 -c " + std::to_string(channels) + " -e float -b 32 '" +
                              (dir / name).string() + "' synth " + synth;
        ASSERT_EQ(testing_support::runCommand(command), 0) << command;
    }
    Played play(const std::string& file, const std::string& messages, double ms, const std::string& box)
    {
        Played p;
        std::string command = "cd '" + dir.path().string() + "' && '" + MAXRUN_PATH + "' -M '" + QUAVIX_MODULE_DIR +
                              "' -b snd=" + file + " " + messages + " -d " + std::to_string(ms) +
                              " -o out.wav '" + box + "' 2>stderr";
        p.out = testing_support::commandOutput(command, &p.status);
        p.err = testing_support::readFile(dir / "stderr");
        if (p.status == 0)
            p.sound = maxhost::readSoundFile(dir / "out.wav");
        return p;
    }
    // 3 s of the vowel (f0 150 Hz, resonances at 500 and 2500 Hz), written by sox.
    void writeVowel(const std::string& name)
    {
        std::vector<float> const x = qvx_test::vowel(150.0, 3.0);
        std::FILE* raw = std::fopen((dir / "v.raw").c_str(), "wb");
        ASSERT_NE(raw, nullptr);
        std::fwrite(x.data(), sizeof(float), x.size(), raw);
        std::fclose(raw);
        std::string const command = "sox -t raw -r 44100 -e float -b 32 -c 1 '" + (dir / "v.raw").string() + "' '" +
                                    (dir / name).string() + "'";
        ASSERT_EQ(testing_support::runCommand(command), 0) << command;
    }
    // tones.wav: 30 tones of 100 ms, tone k at 300 + 100 k Hz, each a sox sine.
    void writeTones()
    {
        std::string tones;
        for (int i = 0; i < 30; ++i) {
            std::string const name = "t" + std::to_string(100 + i) + ".wav";
            sox(name, "0.1 sine " + std::to_string(300 + 100 * i) + " vol 0.5");
            tones += " '" + (dir / name).string() + "'";
        }
        ASSERT_EQ(testing_support::runCommand("sox" + tones + " '" + (dir / "tones.wav").string() + "'"), 0);
    }
    // Mono float samples at 44.1 kHz as they are: sox would clip them to 1.
    void writeFloatWave(const std::string& name, const std::vector<float>& x)
    {
        auto word = [](std::string& h, uint32_t v, int bytes) {
            for (int i = 0; i < bytes; ++i)
                h += static_cast<char>((v >> (8 * i)) & 0xff);
        };
        uint32_t const data = static_cast<uint32_t>(x.size() * sizeof(float));
        std::string h = "RIFF";
        word(h, 36 + data, 4);
        h += "WAVEfmt ";
        for (auto [v, bytes] : {std::pair {16u, 4}, {3u, 2}, {1u, 2}, {44100u, 4}, {44100u * 4, 4}, {4u, 2}, {32u, 2}})
            word(h, v, bytes);
        h += "data";
        word(h, data, 4);
        std::FILE* f = std::fopen((dir / name).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(h.data(), 1, h.size(), f);
        std::fwrite(x.data(), sizeof(float), x.size(), f);
        std::fclose(f);
    }
    testing_support::TempDir dir;
};

// The frequency over [from, to) seconds from the interpolated rising zero crossings.
double frequency(const std::vector<float>& x, double from, double to)
{
    size_t const a = static_cast<size_t>(from * kRate), b = std::min(x.size(), static_cast<size_t>(to * kRate));
    double first = -1, last = -1;
    int crossings = 0;
    for (size_t i = a + 1; i < b; ++i)
        if (x[i - 1] < 0 && x[i] >= 0) {
            double const t = static_cast<double>(i - 1) + x[i - 1] / (x[i - 1] - x[i]);
            if (first < 0)
                first = t;
            last = t;
            ++crossings;
        }
    return crossings > 1 ? (crossings - 1) * kRate / (last - first) : 0;
}

double cents(double f, double reference)
{
    return 1200 * std::log2(f / reference);
}

// The second after which nothing louder than -60 dB of the peak is left.
double soundEnd(const std::vector<float>& x)
{
    float peak = 0;
    for (float v : x)
        peak = std::max(peak, std::fabs(v));
    size_t end = 0;
    for (size_t i = 0; i < x.size(); ++i)
        if (std::fabs(x[i]) > peak * 1e-3f)
            end = i + 1;
    return end / kRate;
}

// The tones of tones.wav sounding, each 20 ms named by the largest of the 30
// Goertzel powers. A span holding less than a quarter of a tone's energy is
// a fade in or out, where a sliver of a tone has no clear pitch: it names none.
std::vector<int> toneSequence(const std::vector<float>& y)
{
    std::vector<int> seen;
    size_t const w = 882;
    for (size_t s = 0; s + w <= y.size(); s += w) {
        double energy = 0, best = 0;
        int tone = -1;
        for (size_t i = s; i < s + w; ++i)
            energy += y[i] * y[i];
        for (int k = 0; energy / w > 0.25 * 0.125 && k < 30; ++k) {
            double const c = 2 * std::cos(2 * M_PI * (300 + 100 * k) / kRate);
            double s1 = 0, s2 = 0;
            for (size_t i = s; i < s + w; ++i) {
                double const s0 = y[i] + c * s1 - s2;
                s2 = s1;
                s1 = s0;
            }
            double const power = s1 * s1 + s2 * s2 - c * s1 * s2;
            if (power > best) {
                best = power;
                tone = k;
            }
        }
        if (tone >= 0 && (seen.empty() || seen.back() != tone))
            seen.push_back(tone);
    }
    return seen;
}

// The markers maxrun printed, in the order they went out.
std::string markerSequence(const std::string& out)
{
    std::string seen;
    for (const char* line = out.c_str(); *line != 0;) {
        const char* end = std::strchr(line, '\n');
        std::string const text(line, end != nullptr ? end : line + std::strlen(line));
        for (const char* m : {"loop", "next", "halted", "end"})
            if (text == std::string("1 ") + m)
                seen += (seen.empty() ? "" : " ") + text.substr(2);
        line = end != nullptr ? end + 1 : line + text.size();
    }
    return seen;
}

TEST_F(QuavixSound, TransposesBy300CentsWithAndWithoutEnvelopePreservation)
{
    sox("s.wav", "3 sine 440 vol 0.5");
    for (const char* extra : {"", " @envpres 1"}) {
        Played p = play("s.wav", "-m '0 play'", 4000, std::string("quavix.play~ snd 1 @transpose 300") + extra);
        ASSERT_EQ(p.status, 0) << p.err;
        EXPECT_NEAR(cents(frequency(p.channel(0), 1.0, 2.0), 523.2511), 0, 1) << extra;
        EXPECT_THAT(p.out, testing::HasSubstr("1 end\n")) << extra;
    }
}

TEST_F(QuavixSound, HalfSpeedLastsTwiceAsLongAtThePitchOfTheBuffer)
{
    sox("s.wav", "3 sine 440 vol 0.5");
    Played p = play("s.wav", "-m '0 play 0 3000 0.5' -m '0 getlatency'", 7500, "quavix.play~ snd 1");
    ASSERT_EQ(p.status, 0) << p.err;
    std::vector<float> x = p.channel(0);
    EXPECT_NEAR(cents(frequency(x, 2.0, 4.0), 440), 0, 1);
    size_t at = p.out.find("1 latency ");
    ASSERT_NE(at, std::string::npos) << p.out;
    double const latency = std::stod(p.out.substr(at + 10)) / kRate;
    EXPECT_NEAR(soundEnd(x), 6.0 + latency, 2 * 1024 / kRate + latency);
}

// The time over which the middle 90 % of the energy arrives.
double energySpan(const std::vector<float>& x)
{
    double total = 0;
    for (float v : x)
        total += static_cast<double>(v) * v;
    double sum = 0;
    long first = -1, last = -1;
    for (size_t i = 0; i < x.size(); ++i) {
        sum += static_cast<double>(x[i]) * x[i];
        if (first < 0 && sum >= 0.05 * total)
            first = static_cast<long>(i);
        if (last < 0 && sum >= 0.95 * total)
            last = static_cast<long>(i);
    }
    return (last - first) / kRate;
}

// Played at half speed, a 5 ms noise burst after silence keeps its length
// with "transients" and spreads over most of a window without.
TEST_F(QuavixSound, TransientsKeepABurstShortWhenStretched)
{
    sox("burst.wav", "0.005 whitenoise vol 0.5 pad 0.5 1.495");
    double span[2] = {};
    for (int on : {0, 1}) {
        Played p = play("burst.wav", "-m '0 play 0 2000 0.5'", 4500,
                        std::string("quavix.play~ snd 1") + (on ? " @transients 1" : ""));
        ASSERT_EQ(p.status, 0) << p.err;
        EXPECT_THAT(p.out, testing::HasSubstr("1 end\n")) << on;
        span[on] = energySpan(p.channel(0));
    }
    EXPECT_LT(span[1], 0.010);
    EXPECT_GT(span[0], 2 * span[1]);
}

// A tone with a click keeps its transposed pitch with "transients" on.
TEST_F(QuavixSound, TransientsLeaveTheTransposedToneInTune)
{
    sox("tone.wav", "3 sine 440 vol 0.4");
    sox("click.wav", "0.002 whitenoise vol 0.5 pad 1.5 1.498");
    ASSERT_EQ(testing_support::runCommand("cd '" + dir.path().string() + "' && sox -R -m tone.wav click.wav s.wav"), 0);
    Played p = play("s.wav", "-m '0 play'", 3500, "quavix.play~ snd 1 @transients 1 @transpose 300");
    ASSERT_EQ(p.status, 0) << p.err;
    std::vector<float> x = p.channel(0);
    EXPECT_NEAR(cents(frequency(x, 0.5, 1.4), 523.2511), 0, 1);
    EXPECT_NEAR(cents(frequency(x, 1.7, 2.6), 523.2511), 0, 1);
    EXPECT_THAT(p.out, testing::HasSubstr("1 end\n"));
}

TEST_F(QuavixSound, BlockEdgesCarryNoClicks)
{
    sox("s.wav", "3 sine 440 vol 0.5");
    Played p = play("s.wav", "-m '0 play'", 3500, "quavix.play~ snd 1 @transpose 300");
    ASSERT_EQ(p.status, 0) << p.err;
    std::vector<float> x = p.channel(0);
    double edges = 0, elsewhere = 0;
    for (size_t n = static_cast<size_t>(0.5 * kRate); n < static_cast<size_t>(2.5 * kRate); ++n) {
        double const d = std::fabs(x[n + 1] - 2.0 * x[n] + x[n - 1]);
        (n % 64 == 0 ? edges : elsewhere) = std::max(n % 64 == 0 ? edges : elsewhere, d);
    }
    EXPECT_GT(elsewhere, 0);
    EXPECT_LE(edges, 1.5 * elsewhere);
}

TEST_F(QuavixSound, ChannelsOfTheBufferReachTheOutletsTheyBelongTo)
{
    sox("two.wav", "3 sine 440 vol 0.5", 2);
    for (const char* extra : {"", " @stereopres 1"}) {
        Played p = play("two.wav", "-m '0 play'", 3000, std::string("quavix.play~ snd 2") + extra);
        ASSERT_EQ(p.status, 0) << p.err;
        EXPECT_EQ(p.channel(0), p.channel(1)) << extra;
    }
    sox("mono.wav", "3 sine 440 vol 0.5");
    Played mono = play("mono.wav", "-m '0 play'", 3000, "quavix.play~ snd 2");
    ASSERT_EQ(mono.status, 0) << mono.err;
    std::vector<float> second = mono.channel(1);
    EXPECT_TRUE(std::all_of(second.begin(), second.end(), [](float v) { return v == 0; }));
    EXPECT_NEAR(cents(frequency(mono.channel(0), 1.0, 2.0), 440), 0, 1);

    sox("four.wav", "3 sine 440 sine 660 sine 880 sine 990 vol 0.5", 4);
    Played four = play("four.wav", "-m '0 play'", 3000, "quavix.play~ snd 2");
    ASSERT_EQ(four.status, 0) << four.err;
    EXPECT_NEAR(cents(frequency(four.channel(0), 1.0, 2.0), 440), 0, 1);
    EXPECT_NEAR(cents(frequency(four.channel(1), 1.0, 2.0), 660), 0, 1);
}

double rms(const std::vector<float>& x, double from, double to)
{
    size_t const a = static_cast<size_t>(from * kRate), b = std::min(x.size(), static_cast<size_t>(to * kRate));
    double sum = 0;
    for (size_t i = a; i < b; ++i)
        sum += static_cast<double>(x[i]) * x[i];
    return b > a ? std::sqrt(sum / static_cast<double>(b - a)) : 0;
}

// Settings a user reaches in the first hour, each with the messages that
// once silenced the object or failed its run: every one sounds over the
// stretch of time given, writes no NaN or infinity, and posts no error.
TEST_F(QuavixSound, EverySettingSoundsWithoutAnError)
{
    struct Row {
        const char* settings;
        const char* messages;
        double ms, from, to; // the run's length and where it must sound, in seconds
    } const rows[] = {
        {"@remix 1 1 1 0 0.1", "-m '0 play'", 1500, 0.3, 1.3},
        {"@enable-remix 1", "-m '0 play'", 1500, 0.3, 1.3},
        {"@remix 1 1 @shapeinv 1", "-m '0 play'", 1500, 0.3, 1.3},
        {"@remix 1 1 @transpose 300", "-m '0 play'", 1500, 0.3, 1.3},
        {"@remix 0", "-m '0 play'", 1500, 0.3, 1.3},
        {"@remix -1 1", "-m '0 play'", 1500, 0.3, 1.3},
        {"", "-m '0 play' -m '500 enable-remix 1'", 1500, 0.8, 1.4},
        {"", "-m '0 play 0 3000 100' -m '500 play'", 1500, 0.7, 1.4},
        {"", "-m '0 play 0 3000 100'", 100, 0.0, 0.05},
        {"", "-m '0 play 0 3000 40'", 150, 0.0, 0.07},
        {"", "-v 256 -m '0 play 0 3000 60'", 150, 0.0, 0.05},
        {"4096", "-m '0 play 0 3000 40' -m '400 play 0 3000 70'", 800, 0.4, 0.5},
        {"64", "-v 2048 -m '0 play 0 3000 0.01'", 1500, 0.2, 1.4},
        {"65536", "-v 2048 -m '0 play 0 3000 100'", 600, 0.0, 0.3},
        {"1024", "-v 1 -m '0 play 0 3000 100'", 200, 0.0, 0.05},
        {"4096 @stretch 0.01", "-m '0 start'", 150, 0.0, 0.05},
        {"64 @stretch 100", "-v 256 -m '0 start'", 1500, 0.2, 1.4},
        {"@transpose 500 @envpres 1 @envmode lpc @lpcorder 0", "-m '0 play 0 1000' -m '1500 play'", 2500, 1.8, 2.4},
        {"@transpose 500 @envpres 1 @envmode lpc @lpcorder 1", "-m '0 play 0 1000' -m '1500 play'", 2500, 1.8, 2.4},
        {"@transpose 500 @envpres 1 @envmode lpc @lpcorder 1024", "-m '0 play 0 1000' -m '1500 play'", 2500, 1.8, 2.4},
    };
    sox("saw.wav", "3 sawtooth 130 vol 0.4");
    for (const Row& row : rows) {
        std::string const box = std::string("quavix.play~ snd 1 ") + row.settings;
        SCOPED_TRACE(box + " " + row.messages);
        Played p = play("saw.wav", row.messages, row.ms, box);
        ASSERT_EQ(p.status, 0) << p.err;
        std::vector<float> const x = p.channel(0);
        EXPECT_TRUE(std::all_of(x.begin(), x.end(), [](float v) { return std::isfinite(v); }));
        EXPECT_GT(rms(x, row.from, row.to), 0.02);
        EXPECT_THAT(p.err, testing::Not(testing::HasSubstr("error"))) << p.err;
    }
}

// Remixing sounds with and without transient preservation: the identity
// gives the plain output, and a sinusoid gain of 0 takes as much away
// without transients as with them.
TEST_F(QuavixSound, RemixActsWithAndWithoutTransients)
{
    sox("saw.wav", "3 sawtooth 130 vol 0.4");
    auto level = [&](const std::string& settings) {
        Played p = play("saw.wav", "-m '0 play'", 2500, "quavix.play~ snd 1 " + settings);
        EXPECT_EQ(p.status, 0) << p.err;
        return 20 * std::log10(rms(p.channel(0), 0.5, 2.5));
    };
    double cut[2] = {};
    for (int transients : {0, 1}) {
        std::string const t = transients ? "@transients 1 " : "";
        SCOPED_TRACE(t);
        double const plain = level(t);
        EXPECT_NEAR(level(t + "@remix 1 1 1 0 0.1"), plain, 0.1);
        EXPECT_NEAR(level(t + "@transpose 300 @remix 1 1"), level(t + "@transpose 300"), 0.1);
        cut[transients] = level(t + "@remix 0") - plain;
        EXPECT_LT(cut[transients], -3);
    }
    EXPECT_NEAR(cut[0], cut[1], 1);
}

// A negative remix level turns its part's sign and keeps its loudness, in
// every way of transposing and of making the sinusoids: on a sawtooth with
// noise 10 dB below it each part at -1 sounds as loud as at 1 (the
// vocoder's decoding used to silence the negative amplitudes that the
// remix leaves), and on a plain sawtooth the output at -1 is the one at 1
// upside down.
TEST_F(QuavixSound, NegativeRemixLevelsTurnTheSignOfTheirPart)
{
    sox("saw.wav", "2 sawtooth 220 vol 0.4");
    sox("noise.wav", "2 whitenoise vol 0.134");
    std::string const mix = "sox -m '" + (dir / "saw.wav").string() + "' '" + (dir / "noise.wav").string() + "' '" +
                            (dir / "mix.wav").string() + "'";
    ASSERT_EQ(testing_support::runCommand(mix), 0) << mix;
    auto output = [&](const std::string& file, const std::string& mode, const char* levels) {
        std::string const box = "quavix.play~ snd 1 @remix " + std::string(levels) + " 1 0 0.1 " + mode;
        Played p = play(file, "-m '0 play'", 1500, box);
        EXPECT_EQ(p.status, 0) << box << "\n" << p.err;
        std::vector<float> x = p.channel(0);
        x.resize(static_cast<size_t>(1.5 * kRate));
        return x;
    };
    auto db = [](const std::vector<float>& x) { return 20 * std::log10(rms(x, 0.4, 1.4)); };
    auto correlation = [](const std::vector<float>& x, const std::vector<float>& y) {
        double xy = 0, xx = 0, yy = 0;
        for (size_t i = static_cast<size_t>(0.4 * kRate); i < static_cast<size_t>(1.4 * kRate); ++i) {
            xy += static_cast<double>(x[i]) * y[i];
            xx += static_cast<double>(x[i]) * x[i];
            yy += static_cast<double>(y[i]) * y[i];
        }
        return xy / std::sqrt(xx * yy);
    };
    struct Pair {
        const char *positive, *negative;
        bool correlated; // a sawtooth alone has a sinusoid part only
    } const pairs[] = {{"1 1", "-1 -1", true}, {"1 0", "-1 0", true}, {"0 1", "0 -1", false}};
    for (const char* mode : {"", "@sinmode additive", "@transmode freq", "@transmode freq @sinmode additive",
                             "@transmode auto", "@transmode auto @sinmode additive"}) {
        for (const Pair& pair : pairs) {
            SCOPED_TRACE(std::string(mode) + " @remix " + pair.negative);
            double const positive = db(output("mix.wav", mode, pair.positive));
            EXPECT_NEAR(db(output("mix.wav", mode, pair.negative)), positive, 1.0);
            if (pair.correlated) {
                EXPECT_LE(correlation(output("saw.wav", mode, pair.negative), output("saw.wav", mode, pair.positive)),
                          -0.9);
            }
        }
    }
}

// A vowel (f0 150 Hz, resonances at 500 and 2500 Hz) transposed by 400
// cents keeps its resonances with "envpres" and moves them without: the
// harmonic levels over the second second against the resonances at the
// harmonics' new frequencies.
TEST_F(QuavixSound, EnvelopePreservationKeepsTheResonancesOfAVowel)
{
    writeVowel("v.wav");
    double const factor = std::exp2(400.0 / 1200.0);
    for (bool preserve : {true, false}) {
        Played p = play("v.wav", "-m '0 play'", 3000,
                        std::string("quavix.play~ snd 1 2048 @transpose 400") + (preserve ? " @envpres 1" : ""));
        ASSERT_EQ(p.status, 0) << p.err;
        ASSERT_GE(p.sound.frames, 2 * 44100 + 1);
        double const d = qvx_test::harmonicDeviation(p.channel(0), 44100, 150.0, factor, qvx_test::vowelGain);
        if (preserve)
            EXPECT_LE(d, 3.5);
        else
            EXPECT_GE(d, 6.0);
    }
}

// LPC envelope preservation of a pure tone, which its predictor models
// exactly at order 2, at orders up to the top of the range (1e9 is limited
// to it): finite throughout and never louder than twice the tone.
TEST_F(QuavixSound, LpcPreservationOfAPureToneAtEveryOrder)
{
    sox("sine.wav", "2 sine 440 vol 0.5");
    for (const char* order : {"2", "30", "300", "1024", "1e9"}) {
        SCOPED_TRACE(order);
        Played p = play("sine.wav", "-m '0 play'", 1500,
                        std::string("quavix.play~ snd 1 @envpres 1 @envmode lpc @transpose 700 @lpcorder ") + order);
        ASSERT_EQ(p.status, 0) << p.err;
        std::vector<float> const x = p.channel(0);
        EXPECT_TRUE(std::all_of(x.begin(), x.end(), [](float v) { return std::isfinite(v) && std::fabs(v) <= 1; }));
    }
}

// "enable-envtrans" moves the vowel's resonances by "envtrans" and leaves its
// pitch: on, the harmonics of 150 Hz, where they were, take the levels of
// the resonances 400 cents higher; off, they keep the vowel's own.
TEST_F(QuavixSound, EnableEnvtransMovesTheResonancesAndKeepsThePitch)
{
    writeVowel("v.wav");
    double const factor = std::exp2(400.0 / 1200.0);
    auto moved = [factor](double f) { return qvx_test::vowelGain(f / factor); };
    for (bool on : {true, false}) {
        SCOPED_TRACE(on ? "on" : "off");
        Played p = play("v.wav", std::string(on ? "-m '0 enable-envtrans 1' " : "") + "-m '0 play'", 3000,
                        "quavix.play~ snd 1 2048 @envtrans 400 @enable-envtrans 0");
        ASSERT_EQ(p.status, 0) << p.err;
        ASSERT_GE(p.sound.frames, 2 * 44100 + 1);
        std::vector<float> const x = p.channel(0);
        double const toMoved = qvx_test::harmonicDeviation(x, 44100, 150.0, 1.0, moved);
        double const toOwn = qvx_test::harmonicDeviation(x, 44100, 150.0, 1.0, qvx_test::vowelGain);
        EXPECT_LE(on ? toMoved : toOwn, 3.5);
        EXPECT_GE(on ? toOwn : toMoved, 6.0);
    }
}

double rmsOver(const std::vector<float>& x, double from, double to)
{
    double sum = 0;
    size_t const a = static_cast<size_t>(from * kRate), b = static_cast<size_t>(to * kRate);
    for (size_t i = a; i < b; ++i)
        sum += static_cast<double>(x[i]) * x[i];
    return std::sqrt(sum / static_cast<double>(b - a));
}

// With a sinusoid level of 0, "enable-remix" takes a sine away; off, the
// same values leave the sound as a plain run plays it.
TEST_F(QuavixSound, EnableRemixAppliesTheRemixLevels)
{
    sox("s.wav", "3 sine 440 vol 0.5");
    std::string const box = "quavix.play~ snd 1 @transients 1";
    Played plain = play("s.wav", "-m '0 play'", 3000, box);
    Played off = play("s.wav", "-m '0 play'", 3000, box + " @remix 0 1 1 0 0.1 @enable-remix 0");
    Played on = play("s.wav", "-m '0 enable-remix 1' -m '0 play'", 3000, box + " @remix 0 1 1 0 0.1 @enable-remix 0");
    for (const Played* p : {&plain, &off, &on})
        ASSERT_EQ(p->status, 0) << p->err;
    double const level = rmsOver(plain.channel(0), 0.5, 2.5);
    EXPECT_NEAR(20 * std::log10(rmsOver(off.channel(0), 0.5, 2.5) / level), 0, 0.1);
    EXPECT_LE(20 * std::log10(rmsOver(on.channel(0), 0.5, 2.5) / level), -20);
}

// The phase by which channel b leads channel a at f Hz over [from, to) seconds.
double phaseLead(const std::vector<float>& a, const std::vector<float>& b, double f, double from, double to)
{
    std::complex<double> za, zb;
    for (size_t i = static_cast<size_t>(from * kRate); i < static_cast<size_t>(to * kRate); ++i) {
        std::complex<double> const e = std::polar(1.0, -2 * M_PI * f * static_cast<double>(i) / kRate);
        za += static_cast<double>(a[i]) * e;
        zb += static_cast<double>(b[i]) * e;
    }
    return std::arg(zb * std::conj(za));
}

// Transposed with "stereopres", each channel sounds at its own pitch and
// level, whether the channels differ or share their content, and a sine the
// channels share keeps the phase difference between them.
TEST_F(QuavixSound, StereoPreservationTransposesEachChannelAtItsOwnPitch)
{
    struct Row {
        const char* synth;
        double f[2];
    } const rows[] = {
        {"3 sine 440 sine 660 vol 0.5", {440, 660}},
        {"3 sine 440 sine 440 vol 0.5", {440, 440}},
        {"3 sine 440 sine 440 0 25 vol 0.5", {440, 440}}, // the right channel a quarter cycle ahead
    };
    double const factor = std::exp2(500 / 1200.0);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.synth);
        sox("st.wav", row.synth, 2);
        Played p = play("st.wav", "-m '0 play'", 3000, "quavix.play~ snd 2 @transpose 500 @stereopres 1");
        ASSERT_EQ(p.status, 0) << p.err;
        for (int c : {0, 1}) {
            EXPECT_NEAR(cents(frequency(p.channel(c), 1.0, 2.0), row.f[c] * factor), 0, 1) << c;
            EXPECT_NEAR(20 * std::log10(rms(p.channel(c), 1.0, 2.0) / (0.5 / std::sqrt(2.0))), 0, 0.5) << c;
        }
        if (row.f[0] != row.f[1]) // phase differences only between shared sines
            continue;
        Played in;
        in.sound = maxhost::readSoundFile(dir / "st.wav");
        double const before = phaseLead(in.channel(0), in.channel(1), row.f[0], 1.0, 2.0);
        double const after = phaseLead(p.channel(0), p.channel(1), row.f[0] * factor, 1.0, 2.0);
        EXPECT_NEAR(std::remainder(after - before, 2 * M_PI), 0, 0.05);
    }
}

} // namespace

// Finite samples of any size play as a tone of 0.5 does, scaled, or, past
// what a spectrum holds in floats, fall silent as NaN and infinite samples
// do: never NaN. A lone NaN sample silences its own frames only.
TEST_F(QuavixSound, HugeFiniteSamplesNeverWriteNaN)
{
    struct Input {
        const char* name;
        float amplitude;
        bool audible;
        size_t first, every; // for a non-finite amplitude: where its samples lie in a tone of 0.5
    };
    float const nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // From 1.6e36 on a whole window's spectrum passes the largest float; only the
    // frames that reach past the sound's ends, partly empty, stay in range: at
    // 1.6e36 the LPC envelope lifts a bin of one of them past it, and at 2e36
    // some of them hold a bin whose magnitude alone passes it.
    const Input inputs[] = {{"0.5", 0.5f, true, 0, 1},         {"1e18", 1e18f, true, 0, 1},
                            {"1e30", 1e30f, true, 0, 1},       {"1.6e36", 1.6e36f, false, 0, 1},
                            {"2e36", 2e36f, false, 0, 1},      {"3e38", 3e38f, false, 0, 1},
                            {"nan", nan, false, 0, 1000},      {"inf", inf, false, 0, 1000},
                            {"lone-nan", nan, true, 5000, 2 * 44100}};
    const char* const boxes[] = {"", " @transients 1", " @envpres 1 @transpose 300", " @sinmode additive",
                                 " @transmode freq @transpose 300", " @envpres 1 @envmode lpc @transpose 300"};
    float reference[std::size(boxes)] = {};
    for (const Input& in : inputs) {
        // A tone, or a tone of 0.5 with NaN or infinite samples, long enough
        // that the run reaches the sound's end.
        std::vector<float> x(2 * 44100);
        for (size_t i = 0; i < x.size(); ++i) {
            float const tone = static_cast<float>(std::sin(2 * M_PI * 440 * static_cast<double>(i) / kRate));
            bool const odd = i >= in.first && (i - in.first) % in.every == 0;
            x[i] = std::isfinite(in.amplitude) ? in.amplitude * tone : (odd ? in.amplitude : 0.5f * tone);
        }
        writeFloatWave(std::string(in.name) + ".wav", x);
        for (size_t b = 0; b < std::size(boxes); ++b) {
            Played p = play(std::string(in.name) + ".wav", "-m '0 play'", 2300, std::string("quavix.play~ snd 1") + boxes[b]);
            ASSERT_EQ(p.status, 0) << p.err;
            std::vector<float> const y = p.channel(0);
            float peak = 0;
            for (size_t i = 0; i < y.size(); ++i) {
                ASSERT_TRUE(std::isfinite(y[i])) << in.name << boxes[b] << " sample " << i;
                if (i > 13000 && i < 31000)
                    peak = std::max(peak, std::fabs(y[i]));
            }
            float const level = std::isfinite(in.amplitude) ? in.amplitude : 0.5f;
            if (in.amplitude == 0.5f)
                reference[b] = peak / level;
            else if (in.audible)
                EXPECT_NEAR(20 * std::log10(peak / level / reference[b]), 0, 1) << in.name << boxes[b];
            else
                EXPECT_EQ(peak, 0.0f) << in.name << boxes[b];
        }
    }
}

// Window-size changes while playing re-make the run; the new run goes on
// from the buffer frame the listener was hearing, within the segment that
// frame was played in, so that 30 tones of 100 ms, each at its own pitch,
// sound in order, each once, and only those of the segments asked for; the
// segments read after that frame play again, each once, and every marker
// goes out once. Near a segment's end the old run has read the next segment,
// or its loop's wrap, before the change; just after a jump, the jump's target
// before the listener hears it.
TEST_F(QuavixSound, WindowSizeChangesWhilePlayingSkipNoTone)
{
    writeTones();
    auto span = [](int first, int last, int times = 1) {
        std::vector<int> v;
        for (int t = 0; t < times; ++t)
            for (int i = first; i <= last; ++i)
                v.push_back(i);
        return v;
    };
    auto join = [](std::vector<int> a, const std::vector<int>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    struct Case {
        std::string box;
        std::string script;
        std::optional<std::vector<int>> tones; // none: not named clearly enough to check
        std::string markers;
    };
    std::vector<Case> cases;
    const char* const changes[] = {
        "-m '400 windowsize 65536' -m '500 windowsize 64'",
        "-m '500 windowsize 2048' -m '550 windowsize 4096' -m '600 windowsize 8192' -m '650 windowsize 4096' "
        "-m '700 windowsize 2048'",
        "-m '300 windowsize 16384' -m '900 windowsize 512' -m '905 windowsize 32768' -m '1500 windowsize 1024'",
    };
    for (const char* change : changes)
        for (const char* box : {"", " @transients 1"})
            cases.push_back({box, std::string("-m '0 play' ") + change, span(0, 29), "end"});
    // Two segments: the change comes while the second is being read and the
    // first heard.
    for (const char* window : {" 8192", " 32768"})
        for (int at : {950, 1000, 1150, 1400})
            cases.push_back({window, "-m '0 play 0 1000' -m '0 append 2000 3000' -m '" + std::to_string(at) +
                                         " windowsize 2048'",
                             join(span(0, 9), span(20, 29)), "next end"});
    // A loop whose wrap has been read, switched off during its third pass.
    for (int at : {900, 1000, 1100, 1300})
        cases.push_back({" 32768", "-m '0 play 0 1000 1 1' -m '2950 loop 0' -m '" + std::to_string(at) +
                                       " windowsize 2048'",
                         span(0, 9, 4), "loop loop loop end"});
    // A jump to the third second half a second in, by each message that
    // moves the play position, and the change made while the listener still
    // hears what was read before the jump: the tones before it end at most
    // where they end without the change (tone 5, 7, and 9 or 12 at window
    // 32768), then the jump's target plays from its start. At window 32768
    // the first segment has been read before the "next", which then finds
    // the queue empty: that is no jump.
    const char* const jumps[] = {"-m '0 play 0 1000' -m '500 play 2000 3000'",
                                 "-m '0 play 0 3000' -m '500 position 2000'",
                                 "-m '0 play 0 1000' -m '0 append 2000 3000' -m '500 next'"};
    struct JumpRow {
        const char* window;
        int after; // ms after the jump
        int last;  // the last tone heard before the target
        size_t jumps;
    } const jumpRows[] = {{" 2048", 5, 4, 3},  {" 8192", 5, 4, 3},  {" 8192", 10, 5, 3},
                          {" 8192", 40, 5, 3}, {" 32768", 5, 4, 2}, {" 32768", 10, 5, 2}};
    for (const JumpRow& row : jumpRows)
        for (const char* jump : std::span(jumps, row.jumps))
            cases.push_back({row.window,
                             std::string(jump) + " -m '" + std::to_string(500 + row.after) + " windowsize 1024'",
                             join(span(0, row.last), span(20, 29)), "end"});
    // The change in the very block of a jump: no marker of the loop's wrap
    // or the switch the old run had read, which are never heard, and none
    // after "end", as with the change a block later.
    cases.push_back({" 32768", "-m '0 play 0 1000 1 1' -m '1500 play 2000 3000' -m '1500 windowsize 1024'",
                     join(join(span(0, 9), span(0, 4)), span(20, 29)), "end"});
    cases.push_back({" 32768",
                     "-m '0 play 0 1000 1 1' -m '1500 position 2500' -m '2000 loop 0' -m '1500 windowsize 1024'",
                     join(join(span(0, 9), span(0, 4)), span(0, 9)), "loop end"});
    cases.push_back({" 8192",
                     "-m '0 play 0 1000' -m '0 append 1000 1500' -m '0 append 2000 3000' -m '900 next' "
                     "-m '900 windowsize 1024'",
                     join(span(0, 8), span(20, 29)), "end"});
    // A jump while the last segment's tail sounds plays nothing, with the
    // change in its block or after: the transport has ended.
    for (const char* at : {"1100", "1105"})
        cases.push_back({" 32768", std::string("-m '0 play 0 1000' -m '1100 position 200' -m '") + at +
                                       " windowsize 1024'",
                         span(0, 9), "end"});
    // A run re-made with a shorter or a longer latency: the markers the old
    // run scheduled go out before the new run's "end", never after it. At
    // speed 2 a tone lasts 50 ms, too short for the longest window to name.
    auto loops = [](int times) {
        std::string text;
        for (int i = 0; i < times; ++i)
            text += "loop ";
        return text + "end";
    };
    std::string const fastLoop = "-m '0 play 0 1000 2 1' -m '750 loop 0' ";
    cases.push_back({" 32768", fastLoop + "-m '750 windowsize 1024'", std::nullopt, "loop end"});
    cases.push_back({" 32768", fastLoop + "-m '1000 windowsize 1024'", std::nullopt, "loop loop end"});
    std::string const shortLoop = "-m '700 loop 0' -m '720 windowsize 1024'";
    cases.push_back({" 8192", "-m '0 play 0 100 1 1' " + shortLoop, std::vector {0}, loops(7)});
    cases.push_back({" 4096", "-m '0 play 0 100 2 1' " + shortLoop, std::vector {0}, loops(14)});
    cases.push_back({" 1024", "-m '0 play 1100 2100 0.5' -m '70 append 2000 2200 2' -m '286 windowsize 8192'",
                     span(11, 21), "next end"});
    // A hundred empty segments read past before the change take no record
    // of their own: the segment heard when it comes is still known.
    std::string empties = "-m '0 play 0 500' ";
    for (int i = 0; i < 100; ++i)
        empties += "-m '0 append 2000 1000' ";
    cases.push_back({" 8192", empties + "-m '0 append 2500 3000' -m '300 windowsize 1024'",
                     join(span(0, 4), span(25, 29)), "next end"});
    for (const Case& c : cases) {
        Played p = play("tones.wav", c.script, 5000, "quavix.play~ snd 1" + c.box);
        ASSERT_EQ(p.status, 0) << p.err;
        if (c.tones)
            EXPECT_EQ(toneSequence(p.channel(0)), *c.tones) << c.script << c.box;
        EXPECT_EQ(markerSequence(p.out), c.markers) << c.script << c.box;
    }
}

// Segments at other speeds, some of them short: a faster segment's shorter
// latency brings a later marker due before an earlier one, which then goes
// out first. A "next" for each switch, then "end" (or "halted"), in the
// order they are heard.
TEST_F(QuavixSound, QueuedSegmentsAtOtherSpeedsMarkInTheOrderHeard)
{
    writeTones();
    struct Row {
        const char* window;
        const char* messages;
        const char* markers;
    } const rows[] = {
        {"4096", "-m '0 play 1100 1600 1' -m '0 append 2000 2050 2'", "next end"},
        {"16384", "-m '0 play 2480 2580 0.5' -m '0 append 0 50 2'", "next end"},
        {"2048", "-m '0 play 1890 2390 1' -m '0 append 330 830 0.5' -m '0 append 2400 2500 2'", "next next end"},
        {"16384",
         "-m '0 play 2160 3000 2' -m '0 append 610 630 0.5' -m '0 append 1090 1590 1' -m '0 append 2370 2570 2'",
         "next next next end"},
        {"4096", "-m '0 play 0 500 0.5' -m '0 append 1000 2000 2' -m '1000 stop'", "next halted"},
        {"8192", "-m '0 play 0 200 0.5 1' -m '0 append 1000 1050 1' -m '1000 next'", "loop loop loop end"},
    };
    for (const Row& row : rows) {
        Played p = play("tones.wav", row.messages, 8000, std::string("quavix.play~ snd 1 ") + row.window);
        ASSERT_EQ(p.status, 0) << p.err;
        EXPECT_EQ(markerSequence(p.out), row.markers) << row.window << " " << row.messages;
    }
}
