// Every attribute and message of quavix.play~ that takes a number, given 0,
// -1, 1e9, both infinities and NaN while the library's own run plays a
// sawtooth: the output stays finite and within a sane level, and what the
// console says names what was refused or limited.

#include "PlayFixture.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace maxqvxtest {

namespace {

using maxhost::Box;

constexpr double kInf = std::numeric_limits<double>::infinity();
// Each sweep sends every one of these six values in turn, each to a freshly created box.
const double kValues[] = {0, -1, 1e9, kInf, -kInf, std::numeric_limits<double>::quiet_NaN()};

// One row per numeric message; whether an error line is expected is worked out from lo, hi and
// nanIgnored, not stored.
struct Sweep {
    const char* context;  // attributes of the box, so that the value is heard
    const char* message;  // "$" stands for the value
    const char* start;    // what plays afterwards
    const char* names;    // each console line names one of these, "|" between them
    double lo, hi;        // the documented range; outside it the console says so
    bool nanIgnored;      // NaN is skipped without a word, as a non-number is
};

// Test names may hold only letters, digits and underscores, so every other character becomes '_';
// the index suffix keeps the rows apart, e.g. row 17, "envwarp $ 1000", gives "envwarp___1000_17".
std::string label(const testing::TestParamInfo<Sweep>& info)
{
    std::string name = std::string(info.param.message) + "_" + std::to_string(info.index);
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

// Plays the buffer's first 0.3 s and the tail that follows.
constexpr int kBlocks = 300;
// A sawtooth of peak 0.4 made 100 times louder is a runaway.
constexpr double kLoudest = 40;

class QuavixExtremeValues : public PlayFixture, public testing::WithParamInterface<Sweep> {
protected:
    // Writes a 0.3 s mono 32-bit float sawtooth at 130 Hz with peak 0.4 into the temporary
    // directory and loads it as buffer "snd"; a non-zero sox exit fails the setup before any test
    // runs.
    void SetUp() override
    {
        std::string const file = (dir.path() / "saw.wav").string();
        ASSERT_EQ(testing_support::runCommand("sox -n -r 44100 -c 1 -e float -b 32 '" + file +
                                              "' synth 0.3 sawtooth 130 vol 0.4"),
                  0);
        session->loadBuffer("snd", file);
    }

    // The message with the value in place of "$".
    static std::pair<t_symbol*, std::vector<t_atom>> withValue(const std::string& text, double v)
    {
        // Only atoms that are exactly the symbol "$" are replaced, so "envwarp $ 1000" gives
        // selector envwarp with atoms [v, 1000]; the selector itself is never touched.
        auto [selector, atoms] = Box::parseMessage(text);
        for (t_atom& a : atoms)
            if (atom_gettype(&a) == A_SYM && std::string(atom_getsym(&a)->s_name) == "$")
                atom_setfloat(&a, v);
        return {selector, atoms};
    }

    // Console lines that do not name any of the names.
    static std::vector<std::string> unnamed(const std::vector<maxhost::ConsoleLine>& lines, const std::string& names)
    {
        std::vector<std::string> out;
        for (const maxhost::ConsoleLine& l : lines) {
            // Plain posts are ignored; only warnings and errors must name what they are about.
            if (l.kind == maxhost::ConsoleLine::Kind::Post)
                continue;
            bool named = false;
            // Splits names on '|': find returns npos past the last bar, which is clamped to the
            // size, so "stretch|speed" checks "stretch" and then "speed", and at = size + 1 ends
            // the loop.
            for (size_t at = 0; at <= names.size();) {
                size_t const bar = std::min(names.find('|', at), names.size());
                named = named || l.text.find(names.substr(at, bar - at)) != std::string::npos;
                at = bar + 1;
            }
            // A line that says "unknown error" is reported even when it also names the attribute.
            if (!named || l.text.find("unknown error") != std::string::npos)
                out.push_back(l.text);
        }
        return out;
    }

    testing_support::TempDir dir;
};

TEST_P(QuavixExtremeValues, OutputStaysFiniteAndTheConsoleSaysWhy)
{
    const Sweep& s = GetParam();
    // A new box per value keeps one value's clamping or refusal from carrying into the next.
    for (double v : kValues) {
        SCOPED_TRACE(std::string(s.message) + " with " + std::to_string(v));
        Box& box = create(std::string("quavix.play~ snd 1 ") + s.context);
        session->dspOn();
        // Drops what creation and dspOn printed, so only lines caused by the message and the run
        // are counted.
        session->takeConsole();
        auto [selector, atoms] = withValue(s.message, v);
        box.send(selector, atoms);
        box.send(s.start);
        session->runBlocks(kBlocks);
        std::vector<maxhost::ConsoleLine> const lines = session->takeConsole();

        const std::vector<double>& out = box.signal(0);
        ASSERT_FALSE(out.empty());
        // The peak is taken over finite samples only; non-finite ones are counted apart, so one
        // NaN cannot hide a loud output.
        double peak = 0;
        size_t nonFinite = 0;
        for (double x : out) {
            if (!std::isfinite(x))
                ++nonFinite;
            else
                peak = std::max(peak, std::fabs(x));
        }
        EXPECT_EQ(nonFinite, 0u);
        EXPECT_LE(peak, kLoudest);
        EXPECT_EQ(unnamed(lines, s.names), std::vector<std::string> {});
        // NaN counts as outside unless the row says it is ignored; any other value is outside only
        // when strictly below lo or above hi, e.g. "channels" with 0 or 1e9 is outside, while 1e9
        // for "begin" is not.
        bool const outside = std::isnan(v) ? !s.nanIgnored : (v < s.lo || v > s.hi);
        size_t errors = 0;
        for (const maxhost::ConsoleLine& l : lines)
            errors += l.kind == maxhost::ConsoleLine::Kind::Error ? 1 : 0;
        // Only Error lines count, so warnings neither satisfy nor break this check; an error must
        // appear exactly when the value is outside.
        EXPECT_EQ(errors > 0, outside);
        // Turning DSP off before freeing leaves the session idle for the next value's box.
        session->dspOff();
        session->free(box);
    }
}

// As a bound, infinity with strict comparisons admits every non-NaN value, infinities included.
constexpr double kAny = kInf;
constexpr double kLargest = std::numeric_limits<double>::max();

// In the "set" row lo exceeds hi, so every value, NaN included, expects an error; rows whose
// message itself plays follow it with "getlatency" instead of a start.
const Sweep sweeps[] = {
    {"", "channels $", "play", "channels", 1, 256, false},
    {"", "windowsize $", "play", "windowsize|window size", 64, 65536, false},
    {"", "fftover $", "play", "fftover|frequency oversampling", 0, 3, false},
    {"", "oversamp $", "play", "oversamp", 3, 64, false},
    {"", "transients $", "play", "transients", -kAny, kAny, false},
    {"", "shapeinv $", "play", "shapeinv", -kAny, kAny, false},
    {"", "stereopres $", "play", "stereopres", -kAny, kAny, false},
    {"", "enable-transpose $", "play", "enable-transpose", -kAny, kAny, false},
    {"", "transpose $", "play", "transpose", -4800, 4800, false},
    {"@transpose 300", "mintrans $", "play", "mintrans", -4800, 0, false},
    {"@transpose 300", "maxtrans $", "play", "maxtrans", 0, 4800, false},
    {"@transpose 300", "envpres $", "play", "envpres", -kAny, kAny, false},
    {"@transpose 300", "enable-envtrans $", "play", "enable-envtrans", -kAny, kAny, false},
    {"@transpose 300 @enable-envtrans 1", "envtrans $", "play", "envtrans", -4800, 4800, false},
    {"@transpose 300", "enable-envscale $", "play", "enable-envscale", -kAny, kAny, false},
    {"@transpose 300 @enable-envscale 1", "envscale $", "play", "envscale", 0, 2, false},
    {"@transpose 300 @enable-envscale 1", "envscale 1 $", "play", "envscale", 0, 2, true},
    {"@transpose 300 @enable-envscale 1", "envwarp $ 1000", "play", "envwarp", 0, 22050, false},
    {"@transpose 300 @enable-envscale 1", "envwarp 1000 $", "play", "envwarp", 0, 22050, false},
    {"@transpose 300 @envpres 1", "maxfreq $", "play", "maxfreq", 10, 22050, true},
    {"@transpose 300 @envpres 1 @envmode lpc", "lpcorder $", "play", "lpcorder", 0, 1024, true},
    {"@transients 1", "enable-remix $", "play", "enable-remix", -kAny, kAny, false},
    {"@transients 1 @enable-remix 1", "remix $", "play", "remix", -10, 10, false},
    {"@transients 1 @enable-remix 1", "remix 1 $", "play", "remix", -10, 10, true},
    {"@transients 1 @enable-remix 1", "remix 1 1 $", "play", "remix", -10, 10, true},
    {"@transients 1 @enable-remix 1", "remix 1 1 1 $", "play", "remix", -kAny, kAny, true},
    {"@transients 1 @enable-remix 1", "remix 1 1 1 0 $", "play", "remix", 0, 1, true},
    {"", "stretch $", "start", "stretch", 0.01, 100, false},
    {"", "speed $", "start", "stretch|speed", 0, 100, false},
    {"", "begin $", "start", "begin", 0, kAny, false},
    {"", "end $", "start", "end", 0, kAny, false},
    {"", "position $", "start", "position", -kAny, kAny, true},
    {"", "loop $", "play", "loop", -kAny, kAny, false},
    {"", "set $", "play", "set", kAny, -kAny, false},
    {"", "play $", "getlatency", "play", -kAny, kAny, true},
    {"", "play 0 $", "getlatency", "play", -kAny, kAny, true},
    {"", "play 0 200 $", "getlatency", "play", -kAny, kAny, true},
    {"", "play 0 200 1 $", "getlatency", "play", -kAny, kAny, true},
    {"", "append $", "play 0 100", "append", -kAny, kAny, true},
    {"", "append 0 $", "play 0 100", "append", -kAny, kAny, true},
    {"", "append 0 200 $", "play 0 100", "append", -kAny, kAny, true},
    {"", "append 0 200 1 $", "play 0 100", "append", -kAny, kAny, true},
};

// Each row becomes its own test, named by label.
INSTANTIATE_TEST_SUITE_P(EveryNumber, QuavixExtremeValues, testing::ValuesIn(sweeps), label);

} // namespace

} // namespace maxqvxtest
