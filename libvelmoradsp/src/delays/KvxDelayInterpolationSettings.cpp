/*
 * Gives each delay interpolation mode its accepted names, and tells whether a name is one of them
 * by looking it up in a single table built on first use.
 */
#include "delays/KvxDelayInterpolationSettings.h"

namespace kvx {

StringMap<DelayInterpolationSettings::Mode> const& DelayInterpolationSettings::getInterpolationModeMap() noexcept
{
    // The lambda runs on the first call only; the language runs that initialization once even when
    // several threads call at once, and every later call returns the same table.
    static StringMap<Mode> const table = [] {
        StringMap<Mode> t;
        t.Add(Mode::nearest, {"nearest"});
        t.Add(Mode::linear, {"linear", "lin"});
        t.Add(Mode::lagrange3, {"lagrange3", "lagrange", "lagrange 3"});
        t.Add(Mode::allpass, {"allpass", "allpass1", "thiran1", "thiran 1", "thiran 1st order", "allpass 1st order"});
        t.Add(Mode::hermite3, {"hermite3", "hermite"});
        t.Add(Mode::watte3, {"watte3", "watte"});
        t.Add(Mode::bspline3, {"bspline3", "bspline"});
        t.Add(Mode::parabolic, {"parabolic"});
        t.Add(Mode::allpass2, {"allpass2", "thiran2", "thiran 2", "thiran 2nd order", "allpass 2nd order"});
        t.Add(Mode::allpass3, {"allpass3", "thiran3", "thiran 3", "thiran 3rd order", "allpass 3rd order"});
        t.Add(Mode::nearestXfade, {"nearestXfade"});
        return t;
    }();
    return table;
}

bool DelayInterpolationSettings::IsValidInterpolationMode(String const& name) noexcept
{
    // Any alias listed above counts, such as "thiran 2" for allpass2.
    return getInterpolationModeMap().ContainsKey(name);
}

} // namespace kvx
