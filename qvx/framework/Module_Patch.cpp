#include "framework/Module_Patch.h"

#include <utility>
#include <vector>

#include "framework/DataFrame.h"

Module_Patch::Module_Patch(Module* head)
{
    push_back(head);
}

void Module_Patch::push_back(Module* m)
{
    // Held from here: a module that fails to connect (a run short of memory)
    // is freed with what it had taken, FFT plans included, and the output it
    // was to read forgets it.
    refcnt_ptr<Module> held(m);
    m->mTrace = mTrace;
    if (mCount != 0 && mConnectOnPush) {
        DataFrame* const input = mModules.back()->mOutput;
        try {
            m->connect(input);
        } catch (...) {
            std::erase(input->mReaders, m);
            throw;
        }
    }
    mModules.push_back(std::move(held));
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
