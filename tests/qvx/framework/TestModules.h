#pragma once

// Small modules for driving patches in tests: a source of numbered frames, a
// pass-through with scripted statuses and a sink that records what reaches it.

#include <functional>
#include <vector>

#include "framework/Connexion.h"
#include "framework/DataFrame.h"
#include "framework/Module.h"

namespace qvx_test {

// Frame k carries k in its first sample; after count frames the stream ends.
class NumberSource : public Module {
public:
    NumberSource(int count, int size = 4, int track = 0) : Module(nullptr, 1, 0x1000, 0, track), count(count)
    {
        mName = "number source";
        mKind = 2;
        mConnected = 1;
        mOutput = new_connexion(size, 0x1000, true, DataFrame::Allocator());
        mOutput->mWriter = this;
        mOutput->mMapTimes.resize(2);
    }
    int run(bool) override
    {
        if (next >= count) {
            mOutput->mEndOfData = true;
            mOutput->mWindowLen = 0;
            return -1;
        }
        mOutput->mBD[0] = static_cast<float>(next);
        mOutput->mMapTimes[1] = next;
        mOutput->mRunningTime = next;
        mOutput->mWindowLen = mOutput->mBD.size();
        ++next;
        return 0;
    }
    DataFrame* connect(DataFrame*) override { return nullptr; }

    int count;
    int next = 0;
};

// Copies its input; its statuses come from a script when one is given.
class PassThrough : public Module {
public:
    explicit PassThrough(int track = 0) : Module(nullptr, 0x100, 0x1000, 0, track) { mName = "pass through"; }
    DataFrame* connect(DataFrame* input) override
    {
        mOutput = input->clone();
        mOutput->mWriter = this;
        mOutput->mReaders.clear();
        return Module::connect(input);
    }
    int run(bool newInput) override
    {
        calls.push_back(newInput);
        if (script)
            return script(static_cast<int>(calls.size()) - 1);
        mOutput->mBD = mInput->mBD;
        mOutput->mEndOfData = mInput->mEndOfData;
        mOutput->mRunningTime = mInput->mRunningTime;
        return mOutput->mEndOfData ? -1 : 0;
    }

    std::function<int(int)> script;
    std::vector<bool> calls;
};

// Records the first sample of every frame and counts end marks.
class Sink : public Module {
public:
    Sink() : Module(nullptr, 0x702, 0x1000, 0, 0)
    {
        mName = "sink";
        mKind = 3;
    }
    int run(bool) override
    {
        if (mInput->mEndOfData) {
            ++ends;
            return -1;
        }
        if (!values.empty() && ends > 0)
            ++afterEnd;
        values.push_back(static_cast<int>(mInput->mBD[0]));
        return 0;
    }

    std::vector<int> values;
    int ends = 0;
    int afterEnd = 0;
};

} // namespace qvx_test
