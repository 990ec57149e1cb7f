// Signal objects: their header, DSP set-up and the 64-bit perform routine.
#pragma once

#include "ext.h"

BEGIN_USING_C_LINKAGE

// The header of a signal object's record.
typedef struct t_pxobject {
    t_object z_ob;
    long z_in;         // signal inlets, from z_dsp_setup
    void* z_proxy;
    long z_disabled;   // set while the object is disabled ("enable 0")
    short z_count;
    short z_misc;      // flags below
} t_pxobject;

#define Z_NO_INPLACE 1 // inputs and outputs never share memory
#define Z_MC_INLETS 32 // the object counts the channels arriving at its inlets

typedef void (*t_perfroutine64)(t_object* x, t_object* dsp64, double** ins, long numins, double** outs, long numouts,
                                long sampleframes, long flags, void* userparam);

// A class whose objects take part in DSP; it adds the "enable" message.
void class_dspinit(t_class* c);
void z_dsp_setup(t_pxobject* x, long nsignals);
void z_dsp_free(t_pxobject* x);
// Called from an object's "dsp64" method with the chain object it was given.
void dsp_add64(t_object* chain, t_object* x, t_perfroutine64 f, long flags, void* userparam);

double sys_getsr(void);
int sys_getblksize(void);
int sys_getmaxblksize(void);
// Non-zero while DSP runs.
long sys_getdspstate(void);

END_USING_C_LINKAGE
