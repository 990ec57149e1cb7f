#pragma once

// Time-varying parameter vectors of an envelope manipulation, read from a
// parameter file of time-stamped entries (interpolated between entries) or
// taken from a real-time slot whose value selects one of the vectors that
// travel with each frame. T is the entry record: FBpf_Distortion (pairs) or
// FBpf_DynScale (triples).

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

class FrameHeader;
struct Globals;

namespace qvx_internal {

template <class T>
class EnvManipParamsBase {
public:
    EnvManipParamsBase(Globals* globals, int analysisIndex);
    EnvManipParamsBase(EnvManipParamsBase const&) = delete;
    EnvManipParamsBase& operator=(EnvManipParamsBase const&) = delete;
    // Closes the parameter file (never the standard input).
    ~EnvManipParamsBase();

    // False for a null text; "@n@" names real-time slot n, anything else a
    // parameter file ("-" the standard input). buildIndex records where the
    // entries start, so that the reader can go back in time.
    bool fct_init(char const* text, bool buildIndex);
    // The next entry of the file into mLater: 1, or -1 at the end of the file.
    int fct_read();
    // Brings mCurrent to the frame's time; returns 1.
    int fct_interpol(FrameHeader const& header);

    bool inUse() const { return mFile != nullptr || mSlot >= 0; }

    Globals* mGlobals;
    int mAnalysisIndex;
    char const* mText = nullptr;
    std::FILE* mFile = nullptr;
    int mSlot = -1;
    bool mAtEnd = false;
    std::string mLine;
    char const* mCursor = nullptr;
    T mEarlier;
    T mCurrent;
    T mLater;
    std::vector<std::pair<long, double>> mPositions;
    bool mBuildIndex = false;
    bool mSeekable = false;

private:
    // Reads the first content line and the point count K at its start.
    void readPointCount();
    // The next content line into mLine, remembering where it starts; false at the end.
    bool nextLine();
    // Where the next entry begins: the start of the line still being read, else the next line's.
    long entryPosition() const;
    void remember(long position, double time);

    long mLineStart = -1;
    long mCountLineStart = -1;
};

} // namespace qvx_internal
