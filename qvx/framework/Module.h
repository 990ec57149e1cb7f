#pragma once

// One processing step of a patch. A module reads the frame its predecessor
// writes and refills its own output frame at each run; run() returns the
// status that the part runner steps by (-1 end of data, 0 output produced,
// 1 more input needed, 2 more output pending, 4 run again first).

#include <string>

#include "framework/ModuleID.h"

class DataFrame;
class FrameHeaderBase;
struct Globals;

class Module {
public:
    Module(Globals* globals, int type, int outCode, int channel, int track);
    Module(Module const&) = delete;
    Module& operator=(Module const&) = delete;

    // This module when id is the identity of its class or of a base, else null.
    virtual Module* matchesType(ModuleID const& id);
    virtual int run(bool newInput) = 0;
    virtual void print();
    // Reads input from now on; returns the frame that the next module connects to.
    virtual DataFrame* connect(DataFrame* input);
    virtual bool useBlocking() const { return false; }
    virtual void reset() {}
    // Makes again what the module holds for the run's range of transposition
    // and stretch, after the range was widened (Globals::reserveForRange).
    virtual void reserveForRange() {}
    virtual ~Module();

    void info();

    int mRefCount = 0;
    char const* mName = nullptr;
    DataFrame* mInput = nullptr;
    DataFrame* mInput2 = nullptr;
    DataFrame* mOutput = nullptr;
    FrameHeaderBase* mHeaderOut = nullptr;
    FrameHeaderBase* mHeaderIn = nullptr;
    int mKind = 0;
    std::string mMessage;
    Globals* mGlobals;
    int mType;
    int mOutCode;
    int mChannel;
    int mBranch = 0;
    int mConnected = 0;
    int mTrack;
    bool mTrace = false;
    double mSampleRate = 0;
};

// The connection kinds of mKind.
enum ModuleKindE { MODULE_HETERO = 0, MODULE_BI = 1, MODULE_MALE = 2, MODULE_FEMALE = 3, MODULE_TWO_INPUTS = 4 };

void module_set_trace(Module* m);
void module_unset_trace(Module* m);
// Clears the data of m's output frame.
void clear_output(Module* m);
char const* version_module();
