#include "framework/Module_Patch.h"

Module_Patch::Module_Patch(Module* head)
{
    push_back(head);
}

void Module_Patch::push_back(Module* m)
{
    m->mTrace = mTrace;
    if (mCount != 0 && mConnectOnPush)
        m->connect(mModules.back()->mOutput);
    mModules.emplace_back(m);
    ++mCount;
}

void Module_Patch::push_back(Module_Patch* other)
{
    if (mCount != 0 && other->mCount != 0)
        other->mModules.front()->connect(mModules.back()->mOutput);
    for (refcnt_ptr<Module> const& handle : other->mModules)
        mModules.push_back(handle);
    mCount += other->mCount;
}
