#pragma once

// The outcome of a shape-invariance delay search: the displacement to decode
// a frame with, an optional second candidate blended in by a weight, and the
// flags that say how far the search got. Each synthesis module keeps one; the
// run keeps the copy that the loudest channel publishes for the others.
struct ShapeDelayInfo {
    double mDelay = 0.0;
    double mAltDelay = 0.0;
    double mAltWeight = 0.0;
    bool mSkipped = false;
    bool mValid = false;
    bool mFound = false;
    bool mHasAlt = false;
    bool mPassDone = false;

    // The five flags back to false; the delays stay.
    void clearFlags() { mSkipped = mValid = mFound = mHasAlt = mPassDone = false; }
};
