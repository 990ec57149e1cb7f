// Options of the spectral envelope: its estimation (orders, mode, the
// fundamental-frequency files an automatic order needs), preservation,
// transposition, scaling, warping and the glottal source model.

#include <cctype>
#include <cstring>
#include <optional>
#include <string>

#include "framework/Globals.h"
#include "program/DecimalText.h"
#include "program/LeccmdErrors.h"
#include "program/LeccmdText.h"
#include "program/OptionHandlers.h"
#include "program/OptionWalk.h"
#include "program/leccmd.h"

namespace {

// A per-track value a::b: a for the first track, b (when "::" is there) for the second.
struct TrackTexts {
    std::string first;
    // Absent when the value holds no "::".
    std::optional<std::string> second;
};

TrackTexts splitTracks(char const* value)
{
    // The first "::" splits the value: "30::40" gives "30" and "40", "::40" gives "" and "40", and
    // "30::" gives "30" and "".
    char const* const split = std::strstr(value, "::");
    if (!split)
        return {value, std::nullopt};
    return {std::string(value, split), std::string(split + 2)};
}

bool cIntegerNonZero(std::string const& text) { return decimalInt(text.c_str()) != 0; }

// Gives the comma fields of text to the targets in turn and returns how many
// there were; the last target takes the rest of the text, and a field that
// is absent leaves its target.
template <std::size_t N>
std::size_t giveFields(std::string text, std::string* const (&targets)[N])
{
    for (std::size_t k = 0; k < N; ++k) {
        // The last target gets npos, so it takes the rest of the text with its commas: "a,b,c"
        // over two targets gives "a" and "b,c" and returns 2, while "a" gives "a", returns 1 and
        // leaves the second target.
        std::size_t const comma = k + 1 < N ? text.find(',') : std::string::npos;
        *targets[k] = text.substr(0, comma);
        if (comma == std::string::npos)
            return k + 1;
        text.erase(0, comma + 1);
    }
    return N;
}

// The text per track; the first track receives the text before "::" even when it is empty.
template <class Give>
void perTrackText(OptionWalk& walk, char const* option, Give give)
{
    TrackTexts const texts = splitTracks(walk.take(option));
    give(walk.globals.analyseur[0], texts.first);
    if (texts.second)
        give(walk.globals.analyseur[1], *texts.second);
}

// The text per track; a value that begins with "::" leaves the first track.
template <class Give>
void perTrackSetting(OptionWalk& walk, char const* option, Give give)
{
    TrackTexts const texts = splitTracks(walk.take(option));
    // Without "::" track 0 gets the text even when empty; "::y" leaves track 0 and gives y to
    // track 1.
    if (!texts.second || !texts.first.empty())
        give(walk.globals.analyseur[0], texts.first);
    if (texts.second)
        give(walk.globals.analyseur[1], *texts.second);
}


void scaling(OptionWalk& walk, char const* option, int last)
{
    // Records which scaling option came last (1 for a scaling mode, 2 for "-envscal-no") before
    // each track's text is split into scale and source fields.
    walk.state.envScaleLast = last;
    perTrackText(walk, option, [](ParametresAnalyseur& track, std::string const& text) {
        std::string* const fields[] = {&track.envScale, &track.envScaleSource};
        giveFields(text, fields);
    });
}

bool isPreservationFlag(char c) { return c == '0' || c == '1'; }

} // namespace

namespace options {

void envOrder(OptionWalk& walk)
{
    char const* const option = walk.arg();
    // The option name alone decides the f0Max flag; both tracks are handed to parseTrueEnvOrder
    // with the value.
    bool const f0Max = std::strcmp(option, "-envf0max") == 0;
    char const* const value = walk.take(option);
    parseTrueEnvOrder(walk.globals.analyseur[0], walk.globals.analyseur[1], f0Max, value);
}

void lpcOrder(OptionWalk& walk)
{
    perTrackSetting(walk, "-lpcorder", [](ParametresAnalyseur& track, std::string const& text) { track.lpcOrder = text; });
}

void trueLpc(OptionWalk& walk)
{
    for (ParametresAnalyseur& track : walk.globals.analyseur)
        track.trueLpc = 1;
}

void envMode(OptionWalk& walk)
{
    TrackTexts const texts = splitTracks(walk.take("-envmo"));
    ParametresAnalyseur* const tracks = walk.globals.analyseur;
    // Without "::" both tracks get the same mode; with it track 1 is always set and track 0 only
    // when the text before "::" is not empty.
    if (!texts.second) {
        tracks[0].envMode = tracks[1].envMode = decimalInt(texts.first.c_str());
        return;
    }
    tracks[1].envMode = decimalInt(texts.second->c_str());
    if (!texts.first.empty())
        tracks[0].envMode = decimalInt(texts.first.c_str());
}

// "-envp" takes x, x::, x::y or ::y (x, y "0" or "1"); any other next
// argument is left to the walk and preservation is on in both tracks.
void envPreserve(OptionWalk& walk)
{
    ParametresAnalyseur* const tracks = walk.globals.analyseur;
    bool* const flags = walk.state.envpFlags;
    // flags[0] is set on every call, while flags[1] is set only where track 1 is given a value.
    flags[0] = true;
    char const* const v = walk.peek();
    if (v) {
        std::size_t const n = std::strlen(v);
        bool const x = n >= 1 && isPreservationFlag(v[0]);
        // "x" or "x::" sets track 0 only.
        if (x && (n == 1 || (n == 3 && v[1] == ':' && v[2] == ':'))) {
            tracks[0].envelopeOn = v[0] == '1';
            walk.skip();
            return;
        }
        if (x && n == 4 && std::strncmp(v + 1, "::", 2) == 0 && isPreservationFlag(v[3])) {
            tracks[0].envelopeOn = v[0] == '1';
            tracks[1].envelopeOn = v[3] == '1';
            flags[1] = true;
            walk.skip();
            return;
        }
        if (n == 3 && std::strncmp(v, "::", 2) == 0 && isPreservationFlag(v[2])) {
            tracks[1].envelopeOn = v[2] == '1';
            flags[1] = true;
            walk.skip();
            return;
        }
    }
    // Any other argument is not consumed, and preservation is switched on in both tracks.
    tracks[0].envelopeOn = tracks[1].envelopeOn = true;
    flags[1] = true;
}

void envPl(OptionWalk& walk)
{
    char const* const value = walk.peek();
    // The value must start with a digit or ':'; track 0's flag is parsed from the start of the
    // whole text, and track 1's from the part after "::".
    if (!value || !(leccmd_text::isDigit(value[0]) || value[0] == ':'))
        throwMissing("-envpl");
    walk.skip();
    TrackTexts const texts = splitTracks(value);
    walk.globals.analyseur[0].envPl = decimalInt(value) != 0;
    if (texts.second)
        walk.globals.analyseur[1].envPl = cIntegerNonZero(*texts.second);
}

void envTr(OptionWalk& walk)
{
    char const* const value = walk.take("-envtr");
    ParametresAnalyseur& track = walk.globals.analyseur[0];
    track.envTr = static_cast<float>(decimalDouble(value));
    std::size_t const n = std::strlen(value);
    // The "hz" suffix is matched case-insensitively and needs at least one character before it, as
    // in "2hz"; the number is parsed from the start of the whole text.
    track.envTrInHz = n >= 3 && std::tolower(static_cast<unsigned char>(value[n - 2])) == 'h' &&
                      std::tolower(static_cast<unsigned char>(value[n - 1])) == 'z';
}

void envF0Scale(OptionWalk& walk)
{
    double const value = decimalDouble(walk.take("-envf0sc"));
    // The negated test also fails on NaN; 0 and 2 themselves are accepted.
    if (!(value >= 0 && value <= 2))
        throwRangeF("-envf0sc", 0, 2, value);
    walk.globals.analyseur[0].envF0Scale = static_cast<float>(value);
}

void envWarp(OptionWalk& walk)
{
    perTrackText(walk, "-envwarp", [](ParametresAnalyseur& track, std::string const& text) { track.envWarp = text; });
}

void envScaleOff(OptionWalk& walk) { scaling(walk, "-envscal-no", 2); }

void envScale(OptionWalk& walk)
{
    char const* const option = walk.arg();
    char const* const suffix = option + std::strlen("-envscal");
    int mode = 0;
    std::optional<double> dlParam;
    // No suffix or "-pw" gives mode 0, "-en" 1, "-ml" 2, and any suffix starting with "-dl" 3; any
    // other suffix throws as an unknown flag.
    if (!*suffix || std::strcmp(suffix, "-pw") == 0)
        mode = 0;
    else if (std::strcmp(suffix, "-en") == 0)
        mode = 1;
    else if (std::strcmp(suffix, "-ml") == 0)
        mode = 2;
    else if (std::strncmp(suffix, "-dl", 3) == 0) {
        mode = 3;
        // "-dl,500" gives 500; text after "-dl" that does not start with a comma is ignored and
        // 700 is used.
        dlParam = suffix[3] == ',' ? decimalDouble(suffix + 4) : 700.0;
    } else
        throwUnknownFlag(option);
    for (ParametresAnalyseur& track : walk.globals.analyseur) {
        track.envScaleMode = mode;
        // Only the "-dl" mode writes envScaleDlParam, so the other modes keep its current value.
        if (dlParam)
            track.envScaleDlParam = *dlParam;
    }
    scaling(walk, option, 1);
}

void envRd(OptionWalk& walk)
{
    perTrackText(walk, "-envrd", [](ParametresAnalyseur& track, std::string const& text) {
        std::string flag;
        std::string* const fields[] = {&track.glottisRange1, &flag};
        // The flag is written only when the text had a second field; "-envgl" writes the same
        // glottisFlag, so the last of the two options wins.
        if (giveFields(text, fields) == 2)
            track.glottisFlag = cIntegerNonZero(flag);
    });
}

void envRdPar(OptionWalk& walk) { walk.globals.analyseur[0].envRdPar = walk.take("-envrd_par"); }

void envRdNew(OptionWalk& walk)
{
    perTrackText(walk, "-envrdnew", [](ParametresAnalyseur& track, std::string const& text) { track.glottisRange2 = text; });
}

void envGl(OptionWalk& walk)
{
    perTrackText(walk, "-envgl", [](ParametresAnalyseur& track, std::string const& text) {
        std::string flag;
        std::string* const fields[] = {&track.envGl1, &track.envGl2, &track.envGl3, &flag};
        // Here the flag needs all four fields.
        if (giveFields(text, fields) == 4)
            track.glottisFlag = cIntegerNonZero(flag);
    });
}

void envGlNew(OptionWalk& walk)
{
    perTrackText(walk, "-envglnew", [](ParametresAnalyseur& track, std::string const& text) {
        std::string* const fields[] = {&track.envGlNew1, &track.envGlNew2, &track.envGlNew3};
        giveFields(text, fields);
    });
}

void envGlMrk(OptionWalk& walk)
{
    bool const on = decimalInt(walk.take("-envglmrk")) != 0;
    for (ParametresAnalyseur& track : walk.globals.analyseur)
        track.gciDetection = on;
}

void f0File(OptionWalk& walk)
{
    char const* const option = walk.arg();
    // Option letter 'F' names the file of input 0; any other letter names that of input 1.
    walk.globals.canal[option[1] == 'F' ? 0 : 1].f0File = walk.take(option);
}

} // namespace options
