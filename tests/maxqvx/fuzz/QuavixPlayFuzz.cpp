// quavix.play~ as a patch drives it, from text: the first line is the box's
// arguments (numbers, words, "@attribute value" pairs), every further line a
// message (attribute setters and getters, their "get" queries, the transport).
// The messages go once before DSP starts and once while it runs, each time
// followed by audio blocks that play a buffer~ through the library's run.
//
// A run's cost grows with its channels, FFT size and oversampling, up to
// sizes a patch may ask for but a fuzzer cannot afford on every input: DSP
// runs only while the object's settings stay within a budget.
#include "QuavixPlay.h"

#include "QvxTestSupport.h"

#include "maxhost/HostError.h"
#include "maxhost/Session.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr double kRate = 44100;
constexpr long kBufferFrames = 4410;
constexpr int kBlocks = 32;
// Channels x FFT size x oversampling. A window of 65536 at oversampling 4
// took more than the fuzzer's 10 s per input under the address checker (a
// twentieth of that in a release build), most of it freeing the run.
constexpr double kBudget = 1 << 17;

class Harness {
public:
    Harness()
    {
        qvx_test::loadBuiltCatalogue();
        maxhost::Settings settings;
        settings.moduleFolders = {};
        session = std::make_unique<maxhost::Session>(settings);
        common_symbols_init();
        quavix_play_register();
        std::vector<float> samples(2 * kBufferFrames);
        for (long i = 0; i < kBufferFrames; ++i)
            samples[2 * i] = samples[2 * i + 1] = static_cast<float>(0.5 * std::sin(2 * M_PI * 440 * i / kRate));
        session->setBuffer("snd", 2, kRate, std::move(samples));
    }

    void run(std::string const& arguments, std::vector<std::string> const& messages)
    {
        maxhost::Box* box = nullptr;
        try {
            box = &session->create("quavix.play~ " + arguments);
        } catch (maxhost::HostError const&) {
            return;
        }
        bool const affordable = sendAll(*box, messages) && playBlocks(*box) && sendAll(*box, messages) && playBlocks(*box);
        (void)affordable;
        session->dspOff();
        session->free(*box);
        session->takeEvents();
        session->takeConsole();
    }

private:
    static bool withinBudget(maxhost::Box& box)
    {
        t_maxqvx const& x = reinterpret_cast<t_quavix_play*>(box.object())->wrapper;
        double fftSize = 1;
        while (fftSize < x.windowsize)
            fftSize *= 2;
        return static_cast<double>(x.run_channels) * std::ldexp(fftSize, static_cast<int>(x.fftover)) * x.oversamp <= kBudget;
    }

    // False once the settings leave the budget.
    bool sendAll(maxhost::Box& box, std::vector<std::string> const& messages)
    {
        for (std::string const& message : messages) {
            try {
                box.send(message);
            } catch (maxhost::HostError const&) {
            }
            if (!withinBudget(box))
                return false;
        }
        return true;
    }

    bool playBlocks(maxhost::Box& box)
    {
        if (!withinBudget(box))
            return false;
        if (!session->dspRunning())
            session->dspOn();
        session->runBlocks(kBlocks);
        return true;
    }

    std::unique_ptr<maxhost::Session> session;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    static Harness harness;
    std::vector<std::string> lines(1);
    for (size_t i = 0; i < size && lines.size() <= 64; ++i) {
        if (data[i] == '\n')
            lines.emplace_back();
        else
            lines.back() += static_cast<char>(data[i]);
    }
    std::string const arguments = lines.front();
    lines.erase(lines.begin());
    std::erase_if(lines, [](std::string const& line) { return line.find_first_not_of(" \t\r") == std::string::npos; });
    harness.run(arguments, lines);
    return 0;
}
