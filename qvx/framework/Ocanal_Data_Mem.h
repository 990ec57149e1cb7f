#pragma once

// The sink of each channel's patch in a run that computes analysis data:
// turns every frame into tagged result records on the run's result queue,
// from which the public interface reads them. Records the caller has read
// come back through the queue's free list; until there are enough of them,
// records come from pools filled when the module is connected, so a run in
// steady state allocates nothing.

#include "framework/Module.h"
#include "framework/TaggedRecords.h"
#include "grelm/QVXQueue.h"

class Ocanal_Data_Mem : public Module {
public:
    template <class R>
    using Pool = qvx_2_99_94::QVXQueue<R*, qvx_2_99_94::PDestruct<R*>>;

    Ocanal_Data_Mem(Globals* globals, int channel);

    int run(bool newInput) override;
    void print() override;
    DataFrame* connect(DataFrame* input) override;
    void reset() override;

    Pool<DataFrameTagged> mFramePool;
    Pool<FftFrameTagged> mFftPool;
    Pool<F0InfoTagged> mF0Pool;
    Pool<TransientInfoTagged> mTransientPool;
    Pool<FormantInfoTagged> mFormantPool;
    Pool<VufInfoTagged> mVufPool;
    Pool<AmPhFrSpecInfoTagged> mAmPhFrPool;
    Pool<ComplexSpecInfoTagged> mComplexPool;

private:
    // A record for the next result: a read one from the result queue's free
    // list, else one from the pool, else a new one.
    template <class R, class Make>
    R* takeRecord(Pool<R>& pool, Make make);
    void prefill(DataFrame const& in);
    bool transientBands() const;
    // One record per complete group of values (formant triples, F0 quadruples).
    template <class R>
    void putEntries(Pool<R>& pool, DataFrame const& in);
    void putTransient(DataFrame const& in);
    void putSpectrum(DataFrame const& in);
};

Ocanal_Data_Mem* new_ocanal_data_mem(Globals* globals, int channel);
char const* version_ocanal_data_mem();
