#pragma once

// A transformation run built as the player builds it with its "shapeinv"
// attribute (transposition, voiced/unvoiced cut-off, shape invariance), with
// the delay-grid oversampling and the search method rewritten on the
// argument vector; shape 0 leaves shape invariance out. Fed in blocks
// through the plain entries and drained. Tests load the catalogue first.

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "api/PlainEntries.h"
#include "api/TransformBuilder.h"
#include "framework/Globals.h"

namespace qvx_test {

struct ShapeInvariantRun {
    static constexpr int kBlock = 64;

    // Frequency-domain transposition (mode 2); two channels synchronise phases.
    ShapeInvariantRun(int channels, int shape, int method, double rate = 44100)
    {
        qvx_setquiet(1);
        using namespace qvx_2_99_94;
        OSControlParams const os{4.0, 4.0, 4.0 * (4.0 / 3.0)};
        int const r = static_cast<int>(rate);
        TransformRecords records =
            transformRecords(channels, 1024, 0, r, r, 1200, os, kBlock, 0x42, static_cast<Transposition_Mode_E>(2));
        if (channels == 2)
            records.basic.icps.list = {1, 2};
        TransformArgs t = transformArgs(records.basic, records.os, records.transposePtr, records.detectPtr,
                                        records.vufPtr, records.envelopePtr, records.vectorSize, records.preroll);
        texts = t.argv->texts();
        for (std::size_t i = 0; i + 1 < texts.size(); ++i) {
            if (texts[i] == "-shape")
                texts[i + 1] = std::to_string(shape);
            if (texts[i] == "-sh_ovmod")
                texts[i + 1] = std::to_string(method);
        }
        if (shape == 0)
            texts.erase(std::find(texts.begin(), texts.end(), "-shape"),
                        std::find(texts.begin(), texts.end(), "-sh_ovmod") + 2);
        auto argv = std::make_unique<ArgVector>(100);
        for (std::string const& s : texts)
            argv->add(s.c_str());
        config = makeHandle(std::move(argv), t.outputFrames, t.preroll, QVXConfigInfo::kSound);
        if (!config)
            return;
        std::copy(std::begin(t.sinNoiseRemixSlots), std::end(t.sinNoiseRemixSlots), config->sinNoiseRemixSlots);
        h = config->handle();
    }
    ~ShapeInvariantRun() { qvx_deinit(h); }
    ShapeInvariantRun(ShapeInvariantRun const&) = delete;
    ShapeInvariantRun& operator=(ShapeInvariantRun const&) = delete;

    Globals& globals() { return *static_cast<Globals*>(config->run); }

    // Feeds interleaved input block by block (check runs after each block),
    // taking the output; false when a block was refused.
    template <class Check>
    bool feed(std::vector<float> const& in, int channels, std::vector<float>& out, Check check)
    {
        for (std::size_t i = 0; (i + kBlock) * channels <= in.size(); i += kBlock) {
            int const level = qvx_process_f(h, in.data() + i * channels, kBlock);
            if (level < 0)
                return false;
            check();
            take(level, channels, out);
        }
        return true;
    }
    // Feeds, then drains the run.
    template <class Check>
    bool run(std::vector<float> const& in, int channels, std::vector<float>& out, Check check)
    {
        if (!feed(in, channels, out, check))
            return false;
        for (int level = qvx_finish(h, 4096); level > 0; level = qvx_finish(h, 4096))
            take(level, channels, out);
        return true;
    }
    bool run(std::vector<float> const& in, int channels, std::vector<float>& out)
    {
        return run(in, channels, out, [] {});
    }

    void take(int level, int channels, std::vector<float>& out)
    {
        buffer.resize(8192);
        while (level > 0) {
            int const frames = std::min(level, static_cast<int>(buffer.size()) / channels);
            int const got = qvx_getOutput_f(h, buffer.data(), frames);
            if (got <= 0)
                break;
            out.insert(out.end(), buffer.begin(), buffer.begin() + got * channels);
            level -= got;
        }
    }

    std::vector<std::string> texts; // the argument vector points into these
    qvx_2_99_94::QVXConfigInfo* config = nullptr;
    QVX_handleS* h = nullptr;
    std::vector<float> buffer;
};

} // namespace qvx_test
