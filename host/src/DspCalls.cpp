// The MSP calls of the host API.

#include "ClassRecord.h"
#include "Runtime.h"
#include "SymbolTable.h"

#include "z_dsp.h"

using namespace maxhost;

namespace {

void* enable(t_pxobject* x, long on)
{
    // Any nonzero value enables the object; only 0 disables it.
    x->z_disabled = on == 0;
    return nullptr;
}

} // namespace

extern "C" {

void class_dspinit(t_class* c)
{
    // A class without a host record is left unchanged.
    if (c == nullptr || c->c_host == nullptr)
        return;
    c->c_host->signal = true;
    class_addmethod(c, reinterpret_cast<method>(&enable), "enable", A_LONG, 0);
}

void z_dsp_setup(t_pxobject* x, long nsignals)
{
    ObjectRecord* record = recordOf(x);
    if (record == nullptr)
        return;
    // A negative count is clamped to 0, so neither z_in nor the record ever holds a negative
    // number of signal inlets.
    long count = nsignals > 0 ? nsignals : 0;
    x->z_in = count;
    // Only the record's field is written under its lock; z_in is written before the lock is taken.
    std::lock_guard guard(record->lock);
    record->signalInlets = count;
}

void z_dsp_free(t_pxobject* x)
{
    // Only objects the host has a record for are taken out of the engine.
    if (recordOf(x) != nullptr)
        Runtime::get().engine.remove(&x->z_ob);
}

void dsp_add64(t_object* chain, t_object* x, t_perfroutine64 f, long flags, void* userparam)
{
    // A routine is added by sending the chain a dsp_add64 message; the flags travel as a
    // pointer-sized integer in a void* slot.
    object_method(chain, gensym("dsp_add64"), x, reinterpret_cast<void*>(f), reinterpret_cast<void*>(static_cast<t_ptr_int>(flags)), userparam);
}

double sys_getsr(void)
{
    return Runtime::get().sampleRate.load();
}

int sys_getblksize(void)
{
    return Runtime::get().vectorSize.load();
}

int sys_getmaxblksize(void)
{
    // The maximum block size reported is the current vector size.
    return Runtime::get().vectorSize.load();
}

long sys_getdspstate(void)
{
    return Runtime::get().engine.running() ? 1 : 0;
}

} // extern "C"
