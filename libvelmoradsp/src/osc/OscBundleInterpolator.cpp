/*
 * Builds a bundle lying a percentage of the way between a start bundle and an end bundle.
 * updateInterpolatedBundle flattens both and pairs each start message with an end message: the one
 * at the same index first, then any other. doIt turns each pair into at most one output message.
 * Messages with equal patterns are blended argument by argument, or as 3D points when the last
 * pattern token is a coordinate format. Different patterns pair only when both are position
 * messages under the same parent. Numbers blend linearly with integers rounded, strings and truth
 * values switch at the midpoint, and mismatches raise exceptions quoting both messages.
 */
#include "osc/OscBundleInterpolator.h"

#include "common/Exception.h"
#include "geometry/KvxCoordinatesFormat.h"
#include "geometry/KvxPoint3.h"
#include "osc/CommonPatterns.h"
#include "osc/OscPoint3.h"

#include <cmath>
#include <cstdint>

namespace kvx {

namespace {

// Where the interpolation errors say they come from.
SourceLineInfo interpolationSource(unsigned long line)
{
    return SourceLineInfo("KvxOscInterpolation", line, "kvx::OscBundleInterpolator");
}

bool isInteger(OscArgument const& argument)
{
    // 'i' is OSC's 32-bit integer type and 'h' its 64-bit one.
    return argument.GetType() == 'i' || argument.GetType() == 'h';
}

bool isNumber(OscArgument const& argument)
{
    return isInteger(argument) || argument.GetType() == 'f' || argument.GetType() == 'd';
}

bool isTruthValued(OscArgument const& argument)
{
    // Numbers count as truth values along with 'T' and 'F'.
    return isNumber(argument) || argument.GetType() == 'T' || argument.GetType() == 'F';
}

int64_t integerOf(OscArgument const& argument)
{
    // Anything other than 'i' is read as 64-bit; callers only pass integers.
    return argument.GetType() == 'i' ? argument.GetInt32() : argument.GetInt64();
}

// Halves away from zero, held inside the 64-bit range.
long long roundedToInteger(double value)
{
    // The clamp comes first because llround has no defined result outside the 64-bit range; 1e19
    // gives INT64_MAX, while 2.5 gives 3 and -2.5 gives -3.
    if (value >= 9223372036854775807.0)
        return INT64_MAX;
    if (value <= -9223372036854775808.0)
        return INT64_MIN;
    return std::llround(value);
}

String quoted(OscMessage const& message)
{
    return "\"" + message.ToString() + "\"";
}

Point3 pointOf(OscMessage const& message)
{
    Point3 point;
    // All tokens but the last are trimmed, so "/a/b/c" reaches OscPoint3 as "/c", the coordinate
    // token it reads.
    OscPoint3::ProcessMessage(point, message.WithFirstPatternsTrimmed(
        static_cast<unsigned int>(message.GetAddressPattern().GetNumTokens() - 1)));
    return point;
}

} // namespace

OscBundleInterpolator::OscBundleInterpolator() = default;

OscBundleInterpolator::~OscBundleInterpolator() = default;

MaxMspDocumentation OscBundleInterpolator::GetMaxMspDocumentation() const
{
    MaxMspDocumentation documentation;
    documentation.digest = "Interpolate between OSC bundles/messages";
    documentation.description =
        "<o>kelt5.oscinterp</o> performs linear interpolation between two OSC bundles or messages.";
    documentation.seeAlso = "kelt5.oscfilter, kelt5.oscjoin, kelt5.oscsplit, kelt5.oscprepend, kelt5.oscstrip, "
                            "kelt5.oscrename, kelt5.oscrange, kelt5.oscscale, kelt5.oscmerge, kelt5.oscunpack, "
                            "kelt5.oscpack, kelt5.oscdump, route, routepass";
    return documentation;
}

bool OscBundleInterpolator::areSimilar(OscArgument const& x, OscArgument const& y)
{
    // Two integers are compared exactly as 64-bit values before the double path, where large
    // values would lose digits. An integer and a float, such as 1 and 1.0, compare as numbers.
    if (isInteger(x) && isInteger(y))
        return integerOf(x) == integerOf(y);
    if (isNumber(x) && isNumber(y))
        return x.GetAsNumber() == y.GetAsNumber();
    if (x.GetType() == 's' && y.GetType() == 's')
        return x.GetString() == y.GetString();
    if (isTruthValued(x) && isTruthValued(y))
        return x.GetAsTruthValue() == y.GetAsTruthValue();
    return false;
}

bool OscBundleInterpolator::arePositionMessages(OscAddressPattern const& addressA, OscAddressPattern const& addressB)
{
    String const& lastA = addressA.GetLastPattern();
    String const& lastB = addressB.GetLastPattern();
    if (!Coordinates::IsValidFormat(lastA) || !Coordinates::IsValidFormat(lastB))
        return false;
    if (addressA.WithLastPatternTrimmed() != addressB.WithLastPatternTrimmed())
        return false;
    Coordinates::Format const formatA = Coordinates::GetFormat(lastA);
    Coordinates::Format const formatB = Coordinates::GetFormat(lastB);
    // Two absolute formats may differ; any other pair must use the same format.
    return (Coordinates::IsAbsolute(formatA) && Coordinates::IsAbsolute(formatB)) || formatA == formatB;
}

bool OscBundleInterpolator::interpolate(OscMessage& result, OscArgument const& x, OscArgument const& y) const
{
    // factor is a percentage. With factor 25, x 0 and y 10 give 2.5, stored as 3 when both are
    // integers and as 2.5f otherwise.
    double const t = factor / 100.0;
    if (isNumber(x) && isNumber(y)) {
        double const value = (1.0 - t) * x.GetAsNumber() + t * y.GetAsNumber();
        if (isInteger(x) && isInteger(y))
            result.Add(roundedToInteger(value));
        else
            result.Add(static_cast<float>(value));
        return true;
    }
    bool const strings = x.GetType() == 's' && y.GetType() == 's';
    if (strings || (isTruthValued(x) && isTruthValued(y))) {
        // These values are not blended: x is kept up to and including 50, y above it.
        result.Add(factor > 50.0 ? y : x);
        return true;
    }
    // Mixed kinds, such as a string against a number, give false.
    return false;
}

bool OscBundleInterpolator::interpolate(OscMessage& result, OscMessage const& a, OscMessage const& b) const
{
    // An argument count mismatch raises even at the end points.
    if (a.GetNumArguments() != b.GetNumArguments())
        throw Exception("arguments don't match for messages " + quoted(a) + " and " + quoted(b),
                        interpolationSource(__LINE__), true, false);
    if (factor <= 0.0) {
        // The result takes a's pattern along with its arguments.
        result = a;
        return true;
    }
    if (factor >= 100.0) {
        result = b;
        return true;
    }
    bool added = false;
    for (unsigned long i = 0; i < a.GetNumArguments(); ++i)
        added = interpolate(result, a[i], b[i]) || added;
    return added;
}

OscMessage OscBundleInterpolator::interpolatePositions(OscMessage const& a, OscMessage const& b) const
{
    OscAddressPattern const& address = a.GetAddressPattern();
    // The output uses a's coordinate format and a's parent pattern.
    Coordinates::Format const format = Coordinates::GetFormat(address.GetLastPattern());
    Point3 const start = pointOf(a);
    Point3 const end = pointOf(b);
    double const t = factor / 100.0;
    // Each coordinate gets the same linear blend as scalars.
    Point3 const between((1.0 - t) * start.x + t * end.x, (1.0 - t) * start.y + t * end.y,
                         (1.0 - t) * start.z + t * end.z);
    return OscPoint3::CreateOscMessage(between, format, address.WithLastPatternTrimmed().GetText());
}

bool OscBundleInterpolator::doIt(OscAddressPattern const& patternA, OscMessage const& a,
                                 OscAddressPattern const& patternB, OscMessage const& b)
{
    // Returning false lets the caller go on to another end message.
    if (patternA != patternB) {
        if (!arePositionMessages(patternA, patternB))
            return false;
        interpolatedBundle.Add(interpolatePositions(a, b));
        return true;
    }
    // With differencesOnly, identical arguments produce no output but still count as paired, so
    // the search for a partner stops.
    if (differencesOnly && a.GetNumArguments() == b.GetNumArguments()) {
        bool similar = true;
        for (unsigned long i = 0; i < a.GetNumArguments() && similar; ++i)
            similar = areSimilar(a[i], b[i]);
        if (similar)
            return true;
    }
    // A coordinate last token is blended as a point rather than argument by argument.
    if (Coordinates::IsValidFormat(patternA.GetLastPattern())) {
        interpolatedBundle.Add(interpolatePositions(a, b));
        return true;
    }
    OscMessage result(patternA);
    // Raised only when no argument pair could be blended.
    if (!interpolate(result, a, b))
        throw Exception("incompatible arguments for messages " + quoted(a) + " and " + quoted(b),
                        interpolationSource(__LINE__), true, false);
    interpolatedBundle.Add(std::move(result));
    return true;
}

void OscBundleInterpolator::updateInterpolatedBundle()
{
    // Outside differencesOnly, the end points copy a whole bundle, nesting and time tag included.
    // With differencesOnly, the pairing pass runs even there so that unchanged messages are
    // dropped.
    if (!differencesOnly && factor <= 0.0) {
        interpolatedBundle = startBundle;
        return;
    }
    if (!differencesOnly && factor >= 100.0) {
        interpolatedBundle = endBundle;
        return;
    }
    interpolatedBundle.Clear();
    // Flattened copies let nested messages pair too.
    OscBundle const start = startBundle.Flattened();
    OscBundle const end = endBundle.Flattened();
    for (unsigned long i = 0; i < start.GetNumElements(); ++i) {
        if (start[i].GetMessage() == nullptr)
            continue;
        OscMessage const& a = *start[i].GetMessage();
        OscAddressPattern const& patternA = a.GetAddressPattern();
        // Window-prefixed messages are left out of differencesOnly output.
        if (differencesOnly && patternA.StartsWith(CommonPatterns::window()))
            continue;
        // The partner at the same place first; the whole end bundle only when it does not pair.
        auto pairsWith = [&](unsigned long j) {
            OscMessage const* b = end[j].GetMessage();
            return b != nullptr && doIt(patternA, a, b->GetAddressPattern(), *b);
        };
        // The search below skips index i, which was already tried; a start message with no partner
        // adds nothing.
        if (i < end.GetNumElements() && pairsWith(i))
            continue;
        for (unsigned long j = 0; j < end.GetNumElements(); ++j)
            if (j != i && pairsWith(j))
                break;
    }
}

} // namespace kvx
