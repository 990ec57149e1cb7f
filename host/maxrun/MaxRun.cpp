// maxrun: runs one object in the host stand-in from the command line.

#include "maxhost/HostError.h"
#include "maxhost/Script.h"
#include "maxhost/Session.h"

#include "SignalWriter.h"

#include <getopt.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace maxhost;
namespace fs = std::filesystem;

// Printed on standard output by -h; the exit statuses it lists are the ones main returns.
const char* const usage = R"(Usage: maxrun [options] 'CLASS [ARGUMENTS] [@ATTRIBUTE VALUE ...]'

Loads the module of the object's class, creates the object from the box text,
switches DSP on and sends the timed messages at their time of audio time. Every
message the object sends is printed on standard output, one per line, after the
number of its outlet (0 is the leftmost); console lines go to standard error.

Options:
  -m, --message 'TIME MESSAGE'  send MESSAGE at TIME milliseconds of audio time
                                (repeatable): -m '0 /open a.wav' -m '10 /start'
  -s, --script FILE             read timed messages from FILE, one per line as
                                for -m; blank lines and lines starting with '#'
                                are skipped
  -d, --duration MS             run for MS milliseconds of audio time (default:
                                until the last timed message has been sent)
  -o, --out FILE.wav            write the signal outlets to a 32-bit float WAVE
                                file, one channel per outlet channel, from the
                                leftmost outlet on, as the run goes: a run
                                interrupted leaves a file of what it wrote; it
                                becomes an RF64 file past 4 GB
  -b, --buffer NAME=FILE        fill the buffer~ NAME from a sound file before
                                the object is created (repeatable)
  -M, --modules DIR             look for modules (CLASS.so) in DIR first
                                (repeatable); the build's module folder is
                                searched last
  -p, --path DIR                add DIR to the file search path (repeatable);
                                the current folder is searched last
  -r, --samplerate HZ           sample rate (default 44100)
  -v, --vectorsize N            signal vector size (default 64)
      --dialog FILE             answer the next file dialog with FILE
      --cancel-dialog           cancel the next file dialog (both repeatable,
                                used in the order given)
      --no-dsp                  leave DSP off
      --realtime                run the audio blocks at the pace of the clock
      --max-version HEX         the version the host reports (default 812)
      --ableton-live            the host claims to be Ableton Live
  -h, --help                    show this text

Exit status: 0 when the run completes, 1 when the object cannot be created or
a file cannot be read or written, 2 for a malformed command line or script.
)";

// Marks errors in the command line or a script; main turns these into exit status 2, while other
// exceptions give 1.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Filled by parse and read by run; settings goes to the Session as it is.
struct Options {
    std::string boxText;
    std::vector<TimedMessage> messages;
    std::optional<double> duration;
    std::optional<fs::path> out;
    std::vector<std::pair<std::string, fs::path>> buffers;
    bool dsp = true;
    // Answers are queued in command-line order, so the first --dialog or --cancel-dialog answers
    // the first file dialog.
    std::vector<std::optional<fs::path>> dialogs; // nullopt: cancel
    Settings settings;
};

// The whole text must be a finite number of at least minimum: "12x" fails because strtod stops
// before the 'x', "" fails because nothing is read, and "inf" fails the finiteness check.
double number(const char* text, const char* what, double minimum)
{
    char* end = nullptr;
    double value = std::strtod(text, &end);
    if (end == text || *end != '\0' || !std::isfinite(value) || value < minimum)
        throw UsageError(std::string("bad ") + what + " \"" + text + "\"");
    return value;
}

Options parse(int argc, char** argv)
{
    enum { Dialog = 1000, CancelDialog, NoDsp, Realtime, MaxVersion, AbletonLive };
    const option longOptions[] = {
        {"message", required_argument, nullptr, 'm'},   {"script", required_argument, nullptr, 's'},
        {"duration", required_argument, nullptr, 'd'},  {"out", required_argument, nullptr, 'o'},
        {"buffer", required_argument, nullptr, 'b'},    {"modules", required_argument, nullptr, 'M'},
        {"path", required_argument, nullptr, 'p'},      {"samplerate", required_argument, nullptr, 'r'},
        {"vectorsize", required_argument, nullptr, 'v'}, {"dialog", required_argument, nullptr, Dialog},
        {"cancel-dialog", no_argument, nullptr, CancelDialog}, {"no-dsp", no_argument, nullptr, NoDsp},
        {"realtime", no_argument, nullptr, Realtime},   {"max-version", required_argument, nullptr, MaxVersion},
        {"ableton-live", no_argument, nullptr, AbletonLive}, {"help", no_argument, nullptr, 'h'},
        {nullptr, 0, nullptr, 0},
    };
    Options o;
    // Cleared so that -M folders come first; the build's folder is appended after the options are
    // read.
    o.settings.moduleFolders.clear(); // -M folders first, the build's last
    o.settings.echoConsole = true;
    o.settings.keepSignals = false;
    o.settings.keepEvents = false;
    // Lets an offline run go on past blocks that set only queue elements marked as reports, as
    // QelemHints.h describes.
    o.settings.reportsMayWait = true;
    // Stops getopt from printing its own messages; an unknown option or one lacking its value
    // comes back as '?' and reaches the default case, which throws.
    opterr = 0;
    int c;
    // The leading '+' stops at the first non-option, so anything after the box text stays an
    // operand and fails the one-argument check below.
    while ((c = getopt_long(argc, argv, "+m:s:d:o:b:M:p:r:v:h", longOptions, nullptr)) != -1) {
        switch (c) {
        case 'm':
            // The second argument labels the message in any parse error, such as -m '10 /start'.
            o.messages.push_back(Script::parseLine(optarg, "-m '" + std::string(optarg) + "'"));
            break;
        case 's': {
            // Script messages are appended after any given earlier; their order among equal times
            // survives the stable sort in run.
            auto more = Script::parseFile(optarg);
            o.messages.insert(o.messages.end(), more.begin(), more.end());
            break;
        }
        case 'd':
            o.duration = number(optarg, "duration", 0);
            break;
        case 'o':
            o.out = optarg;
            break;
        case 'b': {
            std::string arg = optarg;
            size_t eq = arg.find('=');
            // Rejects an empty name ("=a.wav"), a missing '=' and an empty file ("x="); "a=b=c"
            // gives name "a" and file "b=c".
            if (eq == 0 || eq == std::string::npos || eq + 1 == arg.size())
                throw UsageError("bad --buffer \"" + arg + "\" (NAME=FILE)");
            o.buffers.emplace_back(arg.substr(0, eq), arg.substr(eq + 1));
            break;
        }
        case 'M':
            o.settings.moduleFolders.emplace_back(optarg);
            break;
        case 'p':
            o.settings.searchPath.emplace_back(optarg);
            break;
        case 'r':
            o.settings.sampleRate = number(optarg, "sample rate", 1);
            break;
        case 'v':
            // The number is truncated to an int, so "64.9" gives 64; the minimum of 1 keeps the
            // size positive.
            o.settings.vectorSize = static_cast<int>(number(optarg, "vector size", 1));
            if (o.settings.vectorSize > 65536)
                throw UsageError("bad vector size \"" + std::string(optarg) + "\"");
            break;
        case Dialog:
            o.dialogs.emplace_back(fs::path(optarg));
            break;
        case CancelDialog:
            o.dialogs.emplace_back(std::nullopt);
            break;
        case NoDsp:
            o.dsp = false;
            break;
        case Realtime:
            o.settings.realtime = true;
            break;
        case MaxVersion: {
            char* end = nullptr;
            // Read as hexadecimal, so "812" becomes 0x812; the upper limit keeps the value within
            // a short.
            long v = std::strtol(optarg, &end, 16);
            if (end == optarg || *end != '\0' || v < 0 || v > 0x7fff)
                throw UsageError("bad --max-version \"" + std::string(optarg) + "\" (hexadecimal, such as 812)");
            o.settings.maxVersion = static_cast<short>(v);
            break;
        }
        case AbletonLive:
            o.settings.abletonLive = true;
            break;
        case 'h':
            std::fputs(usage, stdout);
            std::exit(0);
        default:
            // argv[optind - 1] is the argument getopt last looked at, the one that failed.
            throw UsageError(std::string("unknown or incomplete option \"") + argv[optind - 1] + "\"");
        }
    }
    // Exactly one operand, the quoted box text, must remain.
    if (optind != argc - 1)
        throw UsageError(optind >= argc ? "no box text given" : "give the box text as one argument (quote it)");
    o.boxText = argv[optind];
    o.settings.moduleFolders.push_back(builtModuleFolder());
    o.settings.searchPath.push_back(fs::current_path());
    // The class name is the box text up to its first space or tab: "foo~ 1 2" gives "foo~"; with
    // no blank, find returns npos and the whole text is used.
    o.settings.preloadClasses.push_back(o.boxText.substr(0, o.boxText.find_first_of(" \t")));
    return o;
}

// The flush keeps printed messages ahead of any console line written to standard error afterwards.
void print(const std::vector<OutletEvent>& events)
{
    for (const OutletEvent& e : events)
        std::printf("%d %s\n", e.outlet, e.text().c_str());
    std::fflush(stdout);
}

// Dialog answers and buffers are set up before the object is created, and the event sink is set
// before creation so messages sent while the object is created are printed too.
int run(const Options& o)
{
    Session session(o.settings);
    for (const auto& answer : o.dialogs) {
        if (answer)
            session.answerDialog(*answer);
        else
            session.cancelDialog();
    }
    for (const auto& [name, file] : o.buffers)
        session.loadBuffer(name, file);
    session.setEventSink(print);
    Box& box = session.create(o.boxText);
    // The sink lambda captures signals by reference; it outlives every block because it lives
    // until run returns.
    std::optional<SignalWriter> signals;
    if (o.out) {
        signals.emplace(*o.out, o.settings.sampleRate);
        session.setSignalSink([&](const Box&, const std::vector<Session::SignalChannel>& channels, int frames) {
            signals->add(channels, frames);
        });
    }

    std::vector<TimedMessage> pending = o.messages;
    // Stable, so messages with equal times are sent in the order given on the command line.
    std::stable_sort(pending.begin(), pending.end(), [](const TimedMessage& a, const TimedMessage& b) { return a.time < b.time; });
    // Without --duration the run ends at the last message; with neither, end is 0 and no block
    // runs.
    double end = o.duration ? *o.duration : (pending.empty() ? 0.0 : pending.back().time);
    for (const TimedMessage& m : pending)
        if (m.time > end)
            std::fprintf(stderr, "maxrun: the message at %g ms comes after the end of the run (%g ms) and is not sent\n", m.time, end);

    if (o.dsp)
        session.dspOn();
    size_t next = 0;
    auto sendDue = [&](double time) {
        while (next < pending.size() && pending[next].time <= time && pending[next].time <= end)
            box.send(pending[next++].message);
    };
    // With the defaults, 64 * 1000 / 44100 gives about 1.451 ms per block.
    double blockMs = o.settings.vectorSize * 1000.0 / o.settings.sampleRate;
    // The 1e-9 slack keeps an end that is an exact multiple of the block from gaining a block
    // through rounding; 10 ms at the defaults gives ceil(6.89) = 7 blocks.
    long blocks = static_cast<long>(std::ceil(end / blockMs - 1e-9));
    // Each run of blocks ends where the next message falls due, so that it is
    // sent between the same two blocks as if they ran one at a time.
    for (long done = 0; done < blocks;) {
        sendDue(session.now());
        // Infinity when no message remains within the run, so the blocks run without stopping
        // early.
        double const nextDue = next < pending.size() && pending[next].time <= end ? pending[next].time
                                                                                   : std::numeric_limits<double>::infinity();
        // Clipped because runBlocks takes an int count; the loop goes on for any rest.
        int const count = static_cast<int>(std::min<long>(blocks - done, std::numeric_limits<int>::max()));
        // The count actually run, not the count asked for, advances done.
        done += session.runBlocks(count, nextDue);
    }
    // Sends messages due at the very end after the last block, including all messages at time 0
    // when no block runs.
    sendDue(end);
    session.idle();
    session.dspOff();
    session.free(box);
    // Events left after the object is freed are printed last.
    print(session.takeEvents());
    if (signals) {
        // Nothing was written when no block produced signal channels; the file is closed either
        // way.
        if (!signals->wrote())
            std::fprintf(stderr, "maxrun: the object has no signal outlet or DSP did not run; %s was not written\n", o.out->c_str());
        signals->close();
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Declared outside the try so that run can use what parse returned.
    Options options;
    try {
        options = parse(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "maxrun: %s\n(maxrun --help shows the usage)\n", e.what());
        return 2;
    }
    try {
        return run(options);
    } catch (const UsageError& e) {
        std::fprintf(stderr, "maxrun: %s\n", e.what());
        return 2;
    } catch (const std::exception& e) {
        // Flushing first keeps the object's printed output ahead of the error line.
        std::fflush(stdout);
        std::fprintf(stderr, "maxrun: %s\n", e.what());
        return 1;
    }
}
