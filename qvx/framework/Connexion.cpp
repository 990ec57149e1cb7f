/*
 * Makes the frames that connect modules, turning a failed allocation into a fatal message, and
 * prints a frame's header fields with the size and address of its data and of its amplitude and
 * phase views.
 */
#include "framework/Connexion.h"

#include <new>

#include "grelm/LangMessages.h"

DataFrame* new_connexion(int size, int code, bool hasExt, DataFrame::Allocator const& alloc)
{
    try {
        return new DataFrame(size, code, hasExt, alloc);
    } catch (std::bad_alloc const&) {
        MessageDie("\n*** ERROR: %s\n", LookupMessage("connexion:allocerror"));
    }
}

void print_connexion(DataFrame* frame)
{
    ComplexMessage(LookupMessage("connexion:header"), frame->mTime, frame->mHop);
    ComplexMessage(LookupMessage("connexion:moreparams"), frame->mCode, frame->mSampleRate);
    // Comparing these addresses with the ones below shows the views lying over this data vector.
    ComplexMessage("mBD size %d data %p\n", frame->mBD.size(), static_cast<void*>(frame->mBD.data()));
    ComplexMessage("mAmp size %d data %p\n", frame->mAmp.size(), static_cast<void*>(frame->mAmp.data()));
    ComplexMessage("mPha size %d data %p\n", frame->mPha.size(), static_cast<void*>(frame->mPha.data()));
}

char const* version_connexion()
{
    return "connexion 2.99.94";
}
