#pragma once

// The ordered chain of modules of one channel. The patch keeps each module
// alive through a counted handle; positions into it stay valid while modules
// are appended, so a part of the patch can be walked while another is built.

#include <deque>

#include "framework/Module.h"
#include "framework/refcnt_ptr.h"

class Module_Patch {
public:
    using ModuleQueue = std::deque<refcnt_ptr<Module>>;
    using iterator = ModuleQueue::iterator;

    explicit Module_Patch(Module* head);

    // Appends m, connected to the current last module's output when mConnectOnPush.
    void push_back(Module* m);
    // Appends every module of other, the first connected to this patch's last output.
    void push_back(Module_Patch* other);

    ModuleQueue mModules;
    int mCount = 0;
    bool mConnectOnPush = true;
    bool mTrace = false;
};
