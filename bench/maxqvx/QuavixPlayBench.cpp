// quavix.play~ transposing by 300 cents, CPU seconds per second of sound,
// beside the reference library's real-time stretcher shifting the pitch
// by 2^(3/12) with formants preserved, its faster (R2) and finer (R3)
// engines. Ours is timed twice: the library loop alone (the run the object
// makes, fed and emptied as the perform routine does) and the whole object
// played by the host stand-in offline (perform routine, host threads). The
// input is 30 s made by sox: a sawtooth with vibrato and noise bursts, mono
// and stereo. Each figure is the fastest of a few runs; the table ends with
// the ratios against the goals (default attributes at most R2's time,
// envelope preservation at most R3's).

#include "QuavixPlay.h"

#include "api/PlainEntries.h"
#include "commonsyms.h"
#include "maxhost/Session.h"
#include "maxhost/SoundFiles.h"

#include <rubberband/RubberBandStretcher.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

constexpr double kRate = 44100;
constexpr double kSeconds = 30;
constexpr int kBlock = 64;
constexpr int kRuns = 2;

double cpuSeconds()
{
    timespec t {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

template <class F>
double fastestCpu(F&& f)
{
    double best = 1e30;
    for (int r = 0; r < kRuns; ++r) {
        double const t0 = cpuSeconds();
        f();
        best = std::min(best, cpuSeconds() - t0);
    }
    return best;
}

bool run(const std::string& command)
{
    return std::system(command.c_str()) == 0;
}

// A sawtooth with a 5 Hz vibrato (a modulated delay) under 0.1 s noise
// bursts once a second; the stereo file's right channel is the same at 277 Hz.
maxhost::SoundData makeInput(const std::filesystem::path& dir, int channels)
{
    auto tone = [&](const char* name, int hz) {
        std::string const path = (dir / name).string();
        run("sox -R -n -r 44100 -c 1 -e float -b 32 '" + path + "' synth 31 sawtooth " + std::to_string(hz) +
            " vol 0.3 chorus 0.0001 1 20 1 5 2 -s trim 0 30");
        return path;
    };
    std::string const bursts = (dir / "bursts.wav").string();
    run("sox -R -n -r 44100 -c 1 -e float -b 32 '" + bursts + "' synth 0.1 whitenoise vol 0.2 pad 0.45 0.45 repeat 29");
    std::string const left = (dir / "left.wav").string(), right = (dir / "right.wav").string();
    run("sox -R -m '" + tone("t1.wav", 220) + "' '" + bursts + "' '" + left + "'");
    if (channels == 1)
        return maxhost::readSoundFile(left);
    run("sox -R -m '" + tone("t2.wav", 277) + "' '" + bursts + "' '" + right + "'");
    std::string const both = (dir / "stereo.wav").string();
    run("sox -R -M '" + left + "' '" + right + "' '" + both + "'");
    return maxhost::readSoundFile(both);
}

// A session offline with the object playing the input buffer, DSP on.
struct Played {
    Played(const maxhost::SoundData& input, bool envpres)
    {
        maxhost::Settings s;
        s.moduleFolders = {};
        s.keepSignals = false;
        session = std::make_unique<maxhost::Session>(s);
        session->setBuffer("snd", input.channels, kRate, input.samples);
        box = &session->create("quavix.play~ snd " + std::to_string(input.channels) + " @transpose 300" +
                               (envpres ? " @envpres 1" : ""));
        session->dspOn();
    }

    std::unique_ptr<maxhost::Session> session;
    maxhost::Box* box = nullptr;
};

// The run the object made at DSP start, fed and emptied a block at a time.
double libraryLoop(const maxhost::SoundData& input, bool envpres)
{
    return fastestCpu([&] {
        Played played(input, envpres);
        t_maxqvx* w = &reinterpret_cast<t_quavix_play*>(played.box->object())->wrapper;
        QVX_handleS* h = maxqvx_dsp_get_handle(w);
        if (h == nullptr) {
            std::printf("no run\n");
            return;
        }
        maxqvx_dsp_update(w);
        int const C = input.channels;
        std::vector<float> out(static_cast<size_t>(kBlock * C));
        long given = 0;
        for (long at = 0; at < input.frames;) {
            int const q = qvx_getRequiredSampleFrames(h, 0);
            int const k = static_cast<int>(std::min<long>(q > 0 ? q : kBlock, input.frames - at));
            int level = qvx_process_f(h, input.samples.data() + at * C, k);
            at += k;
            for (; level >= kBlock; level -= kBlock, given += kBlock)
                qvx_getOutput_f(h, out.data(), kBlock);
            if (level < 0) {
                std::printf("run failed\n");
                break;
            }
        }
        if (given < input.frames / 2)
            std::printf("library loop: only %ld frames\n", given);
        maxqvx_dsp_release_handle(w);
    });
}

// The object played by the host offline: every block through the perform routine.
double hostOffline(const maxhost::SoundData& input, bool envpres)
{
    return fastestCpu([&] {
        Played played(input, envpres);
        played.box->send("play");
        played.session->runFor(kSeconds * 1000);
    });
}

double reference(const maxhost::SoundData& input, RubberBand::RubberBandStretcher::Options engine)
{
    using RB = RubberBand::RubberBandStretcher;
    return fastestCpu([&] {
        int const C = input.channels;
        RB s(static_cast<size_t>(kRate), static_cast<size_t>(C), RB::OptionProcessRealTime | RB::OptionFormantPreserved | engine,
             1.0, std::pow(2.0, 3.0 / 12.0));
        s.setMaxProcessSize(kBlock);
        std::vector<std::vector<float>> in(static_cast<size_t>(C), std::vector<float>(kBlock)), out = in;
        std::vector<float*> inPtr, outPtr;
        for (int c = 0; c < C; ++c) {
            inPtr.push_back(in[static_cast<size_t>(c)].data());
            outPtr.push_back(out[static_cast<size_t>(c)].data());
        }
        long given = 0;
        for (long at = 0; at + kBlock <= input.frames; at += kBlock) {
            for (int i = 0; i < kBlock; ++i)
                for (int c = 0; c < C; ++c)
                    in[static_cast<size_t>(c)][static_cast<size_t>(i)] = input.samples[static_cast<size_t>((at + i) * C + c)];
            s.process(inPtr.data(), kBlock, false);
            for (int avail; (avail = s.available()) > 0;)
                given += static_cast<long>(s.retrieve(outPtr.data(), static_cast<size_t>(std::min(avail, kBlock))));
        }
        if (given < input.frames / 2)
            std::printf("reference: only %ld frames\n", given);
    });
}

struct Row {
    int channels;
    double library[2];
    double host[2];
    double r2;
    double r3;
};

} // namespace

int main()
{
    common_symbols_init();
    quavix_play_register();
    std::filesystem::path const dir = std::filesystem::temp_directory_path() / ("quavix-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::vector<Row> rows;
    for (int channels : {1, 2}) {
        maxhost::SoundData const input = makeInput(dir, channels);
        if (input.frames < static_cast<long>(kSeconds * kRate) - kBlock || input.channels != channels) {
            std::printf("sox did not make the %d-channel input\n", channels);
            return 1;
        }
        Row r {channels, {}, {}, 0, 0};
        for (int envpres : {0, 1}) {
            r.library[envpres] = libraryLoop(input, envpres != 0) / kSeconds;
            r.host[envpres] = hostOffline(input, envpres != 0) / kSeconds;
        }
        r.r2 = reference(input, RubberBand::RubberBandStretcher::OptionEngineFaster) / kSeconds;
        r.r3 = reference(input, RubberBand::RubberBandStretcher::OptionEngineFiner) / kSeconds;
        rows.push_back(r);
    }
    std::filesystem::remove_all(dir);

    std::printf("\nCPU seconds per second of sound (transpose 300 cents, 30 s, 44.1 kHz)\n");
    std::printf("%-4s %-9s %10s %10s %10s %10s %18s %18s\n", "ch", "attrs", "library", "host", "R2", "R3",
                "library/goal", "host/goal");
    for (const Row& r : rows)
        for (int envpres : {0, 1}) {
            double const goal = envpres ? r.r3 : r.r2;
            std::printf("%-4d %-9s %10.4f %10.4f %10.4f %10.4f %13.2f (%s) %13.2f (%s)\n", r.channels,
                        envpres ? "envpres" : "default", r.library[envpres], r.host[envpres], r.r2, r.r3,
                        r.library[envpres] / goal, envpres ? "R3" : "R2", r.host[envpres] / goal, envpres ? "R3" : "R2");
        }
    std::printf("goal: ratio <= 1 (default attributes against R2, envpres against R3)\n");
    return 0;
}
