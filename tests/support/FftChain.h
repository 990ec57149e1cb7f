#pragma once

// The raw FFT module and an analysis module with its Fft method (or a method
// derived from it), connected to a rig's source frame and stepped frame by
// frame.

#include <functional>
#include <memory>

#include "AnalysisRig.h"
#include "analysis/Fft.h"
#include "analysis/Fft_Module.h"
#include "analysis/Module_Analyseur.h"

namespace qvx_test {

struct FftChain {
    using Configure = std::function<void(ParametresAnalyseur&, Globals&)>;
    using Factory = Module* (*)(ParametresAnalyseur*, Globals*, int, int);

    FftChain(AnalysisRig& rig, Configure const& configure = {}, int channel = 0, Factory make = nullptr) : rig(rig)
    {
        ParametresAnalyseur& p = rig.globals.analyseur[0];
        if (p.fftSize == 0)
            p.fftSize = rig.L;
        p.frameCode = 0x800;
        if (configure)
            configure(p, rig.globals);
        if (rig.globals.channelAnalyses[0].size() < static_cast<std::size_t>(rig.globals.channels))
            rig.globals.channelAnalyses[0].resize(rig.globals.channels);
        raw.reset(static_cast<Fft_Module*>(new_raw_fft(&rig.globals, channel, 0, p, false)));
        DataFrame* spectra = raw->connect(&rig.source);
        module.reset(make ? static_cast<Module_Analyseur*>(make(&p, &rig.globals, channel, 0))
                          : new_fft(&p, &rig.globals, channel, 0));
        module->connect(spectra);
        fft = static_cast<Fft*>(module->mMethod);
    }

    // One input frame through both modules; the analysis module's status.
    int step(double hop)
    {
        rig.source.mHop2 = hop;
        raw->run(true);
        return module->run(true);
    }

    AnaFrame& output() { return static_cast<AnaFrame&>(*module->mOutput); }

    AnalysisRig& rig;
    std::unique_ptr<Fft_Module> raw;
    std::unique_ptr<Module_Analyseur> module;
    Fft* fft = nullptr;
};

} // namespace qvx_test
