// The attributes of the spectral envelope: preservation and envelope
// transposition, which share one flag bit, and scaling and warping, which
// take lists or a switch word; with the estimation's rows in their place.

#include "AttributeAtoms.h"
#include "AttributeTable.h"
#include "CentsValue.h"

#include <cmath>

#include <vector>

namespace maxqvx {

namespace {


// Both envelope switches end here: the kEnvPres bit is the OR of envpres and enable_envtrans, so
// turning one off keeps preservation while the other is on. transposeChanged is marked either way.
void updateEnvPresBit(t_maxqvx* x)
{
    setFlags(x, kEnvPres, x->envpres != 0 || x->enable_envtrans != 0);
    mark(x->rt->transposeChanged);
}

void switchEnvTrans(t_maxqvx* x, long on)
{
    x->enable_envtrans = on;
    updateEnvPresBit(x);
}

// Behind the switch words of "envscale" and "envwarp"; it sets the field, the kEnvScale bit and
// the envscaleChanged mark together.
void switchEnvScale(t_maxqvx* x, long on)
{
    x->enable_envscale = on;
    setFlags(x, kEnvScale, on != 0);
    mark(x->rt->envscaleChanged);
}

// A value given in the box switches envelope scaling on with it.
void scaleWhileInitialising(t_maxqvx* x)
{
    // Only during initialising; a later message leaves the switch as it is, and nothing is marked
    // here.
    if (x->initialising) {
        x->enable_envscale = 1;
        setFlags(x, kEnvScale, true);
    }
}

bool isFrequency(const t_atom* a)
{
    // NaN fails the comparison and infinity the finiteness test, so both are refused along with
    // negative numbers.
    return isNumber(a) && atom_getfloat(a) >= 0 && std::isfinite(atom_getfloat(a));
}

// The points of a warp list from (0, 0) on, each frequency limited to half
// the rate with the message of a value too big; false after the message of
// a list refused.
bool warpPoints(t_maxqvx* x, long argc, t_atom* argv, std::vector<double>& src, std::vector<double>& dst)
{
    if (argc % 2 != 0) {
        object_error(self(x), "envwarp argument list must have even number of points");
        return false;
    }
    // Two spare places: one for a (0, 0) put in front, one for the half-rate point added later.
    src.reserve(static_cast<size_t>(argc / 2 + 2));
    dst.reserve(static_cast<size_t>(argc / 2 + 2));
    for (long i = 0; i < argc; i += 2) {
        if (!isFrequency(argv + i) || !isFrequency(argv + i + 1)) {
            object_error(self(x), "envwarp argument list must be positive numbers");
            return false;
        }
        // Each value is limited to [0, half the rate] with the message of a value too big: at
        // 44100, a target of 30000 becomes 22050.
        double const s = limit(x, atom_getfloat(argv + i), 0, halfRate(x), "envwarp");
        double const d = limit(x, atom_getfloat(argv + i + 1), 0, halfRate(x), "envwarp");
        // A list not starting at the origin gets (0, 0) in front: "envwarp 1000 1200" becomes (0,
        // 0), (1000, 1200). The check uses the limited values.
        if (i == 0 && (s != 0 || d != 0)) {
            src.push_back(0);
            dst.push_back(0);
        }
        // Neither coordinate may fall, though equal values pass. "envwarp 1000 1200 800 900" is
        // refused, and the earlier points are dropped with it, so the stored list stays as it was.
        if (!src.empty() && (s < src.back() || d < dst.back())) {
            object_error(self(x), "envwarp argument list must have increasing source frequencies");
            return false;
        }
        src.push_back(s);
        dst.push_back(d);
    }
    return true;
}

// The half-rate point, once the rate is known; before that the push adds it
// with the run's own rate.
void completeAtHalfTheRate(t_maxqvx* x, std::vector<double>& src, std::vector<double>& dst)
{
    if (x->vector_size == 0)
        return;
    // A one-point set with room for a second lets the message side apply the same rule as the
    // push. At 48000, a last point (10000, 12000) gains (24000, 24000), while a last point already
    // at (24000, 24000) gains nothing.
    WarpPointSet last;
    last.count = 1;
    last.src = std::make_unique<double[]>(2);
    last.dst = std::make_unique<double[]>(2);
    last.src[0] = src.back();
    last.dst[0] = dst.back();
    last.completeAxis(x->samplerate);
    if (last.count == 2) {
        src.push_back(last.src[1]);
        dst.push_back(last.dst[1]);
    }
}


void switchEnvPres(t_maxqvx* x, long on)
{
    x->envpres = on;
    updateEnvPresBit(x);
}

t_max_err setEnvPres(t_maxqvx* x, void*, long argc, t_atom* argv)
{
    applySwitch(x, argc, argv, "envpres", switchEnvPres);
    return MAX_ERR_NONE;
}

// Reads 1 while envelope transposition is on even if envpres is 0, matching the kEnvPres bit
// rather than the field.
t_max_err getEnvPres(t_maxqvx* x, void*, long* argc, t_atom** argv)
{
    std::vector<t_atom> atoms(1);
    atom_setlong(&atoms[0], (x->envpres || x->enable_envtrans) ? 1 : 0);
    return getAtoms(argc, argv, atoms);
}

t_max_err setEnableEnvTrans(t_maxqvx* x, void*, long argc, t_atom* argv)
{
    applySwitch(x, argc, argv, "enable-envtrans", switchEnvTrans);
    return MAX_ERR_NONE;
}

// Handed to setCents as onInBox, which calls it only while initialising.
void envTransInBox(t_maxqvx* x)
{
    switchEnvTrans(x, 1);
}

t_max_err setEnvTrans(t_maxqvx* x, void*, long argc, t_atom* argv)
{
    // The cents field here is envtrans, so setCents skips the room widening it does for transpose.
    setCents(x, argc, argv,
             {&t_maxqvx::envtrans, switchEnvTrans, envTransInBox, "missing argument for envtrans", "envtrans"});
    return MAX_ERR_NONE;
}

t_max_err setEnvScale(t_maxqvx* x, void*, long argc, t_atom* argv)
{
    // A switch word toggles envelope scaling and returns before any number is read.
    if (switchWord(x, argc, argv, switchEnvScale))
        return MAX_ERR_NONE;
    if (argc < 1 || !isNumber(argv)) {
        object_error(self(x), "invalid argument for envscale");
        return MAX_ERR_NONE;
    }
    auto factor = [x](const t_atom* a) { return limit(x, atom_getfloat(a), kMinEnvScale, kMaxEnvScale, "envscale"); };
    x->envscale[0] = factor(argv);
    // One number sets both factors: "envscale 2" gives 2 2. A second atom that is not a number
    // leaves the second factor unchanged, so "envscale 0.5 x" changes only the first.
    if (argc < 2)
        x->envscale[1] = x->envscale[0];
    else if (isNumber(argv + 1))
        x->envscale[1] = factor(argv + 1);
    // Published and marked before scaleWhileInitialising, which changes only the switch.
    publishValues(x);
    mark(x->rt->envscaleChanged);
    scaleWhileInitialising(x);
    return MAX_ERR_NONE;
}

t_max_err setEnvWarp(t_maxqvx* x, void*, long argc, t_atom* argv)
{
    // Switch words of envwarp switch envelope scaling, the same switch as envscale's.
    if (switchWord(x, argc, argv, switchEnvScale))
        return MAX_ERR_NONE;
    if (argc < 1) {
        object_error(self(x), "invalid argument for envwarp");
        return MAX_ERR_NONE;
    }
    std::vector<double> src, dst;
    if (!warpPoints(x, argc, argv, src, dst))
        return MAX_ERR_NONE;
    completeAtHalfTheRate(x, src, dst);
    // set publishes a copy for the audio thread; a refused list has already returned, leaving the
    // old points in place.
    x->rt->envwarp.set(std::move(src), std::move(dst));
    // Outside the box nothing is marked here: the new points reach the audio side through the
    // envwarp's pending set alone.
    if (x->initialising) {
        scaleWhileInitialising(x);
        mark(x->rt->envscaleChanged);
    }
    return MAX_ERR_NONE;
}

t_max_err getEnvWarp(t_maxqvx* x, void*, long* argc, t_atom** argv)
{
    // The points come out flattened as source, target, source, target; with no points stored the
    // attribute reads as an empty list.
    std::vector<double> pairs = x->rt->envwarp.pairs();
    std::vector<t_atom> atoms(pairs.size());
    for (size_t i = 0; i < pairs.size(); ++i)
        atom_setfloat(&atoms[i], pairs[i]);
    return getAtoms(argc, argv, atoms);
}

#define OFFSET(field) calcoffset(t_maxqvx, field)
#define M(fn) reinterpret_cast<method>(fn)

// The estimation rows at the end come from the shared builders, here with the "enum" style.
// "enable-envscale" has no setter and is described by its kind, kEnvScale flag and envscaleChanged
// mark.
const AttributeRow rows[] = {
    {.name = "envpres",
     .type = "atom_long",
     .offset = OFFSET(envpres),
     .description = "Preserves the spectral envelope (the formants) when transposing. Reads as on while envelope "
                    "transposition is on.",
     .label = "Enable Envelope Preservation",
     .style = "onoff",
     .order = 300,
     .setter = M(setEnvPres),
     .getter = M(getEnvPres),
     .answer = Answer::onOff},
    {.name = "enable-envtrans",
     .offset = OFFSET(enable_envtrans),
     .description = "Switches envelope transposition on or off; on, the envelope is preserved and transposed by "
                    "\"envtrans\".",
     .label = "Enable Envelope Transposition",
     .style = "onoff",
     .order = 301,
     .paint = true,
     .setter = M(setEnableEnvTrans)},
    {.name = "envtrans",
     .type = "float64",
     .offset = OFFSET(envtrans),
     .description = "Transposition of the spectral envelope in cents. Given in the box it also switches envelope "
                    "transposition on; a switch word switches it as \"enable-envtrans\" does.",
     .label = "Envelope Transposition",
     .order = 302,
     .min = kMinCents,
     .max = kMaxCents,
     .clamp = Clamp::limited,
     .setter = M(setEnvTrans),
     .answer = Answer::valueWhenOn,
     .enabledBy = OFFSET(enable_envtrans)},
    {.name = "enable-envscale",
     .offset = OFFSET(enable_envscale),
     .description = "Switches the scaling and warping of the spectral envelope on or off.",
     .order = 303,
     .paint = true,
     .kind = ValueKind::onOff,
     .flags = kEnvScale,
     .mark = &RealtimeState::envscaleChanged},
    {.name = "envscale",
     .type = "float64",
     .offset = OFFSET(envscale),
     .description = "The two scaling factors of the spectral envelope: the first scales its contrast around its mean "
                    "level (0 flattens it, 1 leaves it as it is), the second its mean level in the log domain. One "
                    "number sets both. The change of level depends on the input's level: with both factors at 2 a "
                    "tone of amplitude 0.3 rises by about 15 dB and a sawtooth of 0.3 by about 11 dB, while the same "
                    "signals at 0.03 fall by about 5 and 9 dB. With the second factor at 0 the mean level no longer "
                    "follows the input: a tone peaking at -50 dBFS comes out with an RMS level near -18 dBFS. With "
                    "the first factor at 0 the start of a sound, the edges of a segment and any click of the input "
                    "burst out (to about 11 from a tone of 0.3). The limits keep the output finite; near 20 (or below "
                    "0, where silent bands become the loudest) the output overflows. Given in the box the factors "
                    "also switch envelope scaling on; a switch word switches it as \"enable-envscale\" does.",
     .label = "Envelope Scaling Factor",
     .order = 304,
     .min = kMinEnvScale,
     .max = kMaxEnvScale,
     .clamp = Clamp::limited,
     .count = 2,
     .setter = M(setEnvScale),
     .answer = Answer::valueWhenOn,
     .enabledBy = OFFSET(enable_envscale)},
    {.name = "envwarp",
     .type = "float64",
     .values = "pairs of numbers",
     .description = "Warping of the spectral envelope's frequency axis: pairs of source and target frequencies in "
                    "Hz, finite, not negative and rising, from (0, 0) to half the sample rate (a frequency above it is "
                    "limited to it). Given in the box they also switch envelope scaling on; a switch word switches it "
                    "as \"enable-envscale\" does.",
     .label = "Envelope Warping BPF",
     .order = 305,
     .setter = M(setEnvWarp),
     .getter = M(getEnvWarp)},
    envModeRow("Spectral Envelope Mode", 306, "enum"),
    maxFreqRow("True Envelope Maximum Frequency", 307),
    lpcOrderRow("LPC Order", 308),
};

} // namespace

// The span views the static array, valid for the whole program.
std::span<const AttributeRow> envelopeRows()
{
    return rows;
}

} // namespace maxqvx
