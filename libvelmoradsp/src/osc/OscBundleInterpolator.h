#pragma once

#include "osc/OscBundle.h"
#include "osc/OscInterface.h"

namespace kvx {

// The bundle lying a given percentage of the way between two states: numbers
// move linearly, positions move in Cartesian space whatever format they are
// written in, and anything else switches at the half-way point. As an
// interface it handles no message of its own.
class OscBundleInterpolator : public OscInterface {
public:
    OscBundleInterpolator();
    ~OscBundleInterpolator() override;

    MaxMspDocumentation GetMaxMspDocumentation() const override;

    // Recomputes interpolatedBundle. Two messages of one address whose
    // arguments cannot be interpolated raise kvx::Exception, leaving the
    // messages added before them.
    void updateInterpolatedBundle();

    // Flat lists of messages; a nested bundle is taken as its messages.
    OscBundle startBundle;
    OscBundle endBundle;
    // Percent: 0 is the start, 100 the end.
    double factor = 0.0;
    OscBundle interpolatedBundle;
    // Leaves out messages equal in both bundles and those under "/window",
    // and works message by message even at 0 and 100.
    bool differencesOnly = false;

    static bool areSimilar(OscArgument const& x, OscArgument const& y);
    static bool arePositionMessages(OscAddressPattern const& addressA, OscAddressPattern const& addressB);
    // False when no argument position could be interpolated.
    bool interpolate(OscMessage& result, OscMessage const& a, OscMessage const& b) const;
    bool interpolate(OscMessage& result, OscArgument const& x, OscArgument const& y) const;
    OscMessage interpolatePositions(OscMessage const& a, OscMessage const& b) const;

private:
    // Adds what the pair contributes; false when the pair does not go together.
    bool doIt(OscAddressPattern const& patternA, OscMessage const& a, OscAddressPattern const& patternB,
              OscMessage const& b);
};

} // namespace kvx
