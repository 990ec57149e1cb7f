/*
 * Implements the library entry. QVXmain sets up the library and the floating-point mode, parses
 * the arguments into a new Globals, checks them, builds the processing graph and starts one thread
 * for each part after the first. A run with memory input or output, or any run in driven mode, is
 * handed back to the caller. An autonomous run drives part 0 on the calling thread to its end and
 * is then destroyed. destroyRun is the teardown shared by the autonomous end and every failure
 * path. Failures are printed with a code in autonomous mode and rethrown as QVXError in driven
 * mode.
 */
#include "program/QVXmain.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>

#include "framework/Globals.h"
#include "framework/Scheduler.h"
#include "framework/ShowVersion.h"
#include "grelm/LangMessages.h"
#include "grelm/ParamFiles.h"
#include "grelm/QVXCallbacks.h"
#include "grelm/QVXError.h"
#include "grelm/error.h"
#include "program/ExePath.h"
#include "program/GraphBuilder.h"
#include "program/LeccmdText.h"
#include "program/LibraryStartup.h"
#include "program/QVXFloatingPointMode.h"
#include "program/checkpar.h"
#include "program/leccmd.h"

using qvx_2_99_94::InternalError;
using qvx_2_99_94::QVXError;

namespace qvx_internal {

// A null run is ignored. The function deletes globals, so the caller must first release it from
// any owner, as QVXmain does with run.release().
void destroyRun(Globals* globals)
{
    if (!globals)
        return;
    std::vector<PartPatch>& parts = globals->parts;
    // The stop happens only when extra parts exist and were started. Exceptions from that stop are
    // swallowed so the patches are still cleaned up and the object deleted.
    if (parts.size() > 1 && parts[0].started) {
        // The first part, asked to stop, stops its connectors and joins the
        // next part, which does the same down the chain.
        globals->stopRequested.store(true);
        try {
            parts[0].run(0);
        } catch (...) {
        }
    }
    cleanup_patches(globals);
    delete globals;
}

} // namespace qvx_internal

namespace {

// The arguments that ask only for help or information (a "-mt" with its
// count is two); when they are all the arguments, nothing is to be built.
int informationArguments(int argc, char const* const* argv, bool& help)
{
    // Any argument starting with "-h" counts and sets help. "-mt" counts two when the next
    // argument is a non-empty digit string: "-mt 4" counts 2, while "-mt x" counts 1 and x is
    // examined on the next pass.
    int count = 0;
    for (int i = 1; i < argc; ++i) {
        char const* a = argv[i];
        if (leccmd_text::startsWith(a, "-h")) {
            help = true;
            ++count;
        } else if (leccmd_text::startsWith(a, "-xp_pipe") || std::strcmp(a, "-nmt") == 0 || std::strcmp(a, "-v") == 0 ||
                   std::strcmp(a, "-vv") == 0) {
            ++count;
        } else if (std::strcmp(a, "-mt") == 0) {
            ++count;
            if (i + 1 < argc && *argv[i + 1] && leccmd_text::onlyOf(argv[i + 1], "0123456789")) {
                ++count;
                ++i;
            }
        }
    }
    return count;
}

std::string commandLineOf(int argc, char const* const* argv)
{
    std::string line;
    for (int i = 0; i < argc; ++i) {
        // An argument holding a space is wrapped in double quotes, and each argument is followed
        // by a space: {"qvx", "a b"} gives qvx "a b" with a trailing space.
        bool const quoted = std::strchr(argv[i], ' ') != nullptr;
        if (quoted)
            line += '"';
        line += argv[i];
        if (quoted)
            line += '"';
        line += ' ';
    }
    return line;
}

void progressText(P_handle* run, char const* text)
{
    // The text is dropped when the library is quiet or no progress callback is installed.
    if (!qvx_internal::quiet() && gQVXCallbacks.setProgressString)
        gQVXCallbacks.setProgressString(run, text);
}

void exitWith(int code)
{
    // Without an exit callback this does nothing, and QVXmain goes on to return nullptr.
    if (gQVXCallbacks.exit)
        gQVXCallbacks.exit(code);
}

void printVerboseHeader(Globals const* g, std::string const& folder)
{
    ComplexMessage("%s\n", g->commandLine.c_str());
    show_version();
    ComplexParamMess("executable dir : %s ", folder.c_str());
    ComplexParamMess("sse support  : %d simple %d", g->vectorPaths[0], g->vectorPaths[2]);
    ComplexParamMess("sse2 support : %d simple %d", g->vectorPaths[1], g->vectorPaths[3]);
    ComplexParamMess("num thread limit  : %d ", g->parametres.threadLimit);
}

void startThreads(Globals* g)
{
    // Part 0 gets no thread: it runs on the calling thread, whose id is recorded. Each other part
    // is marked started only once its thread exists, and a failure to create one becomes an
    // InternalError.
    if (!g->prepareThreads(g))
        throw InternalError("<<QVXmain::>>\n", "Thread creation failed\n", -1);
    for (std::size_t p = 1; p < g->parts.size(); ++p) {
        PartPatch& part = g->parts[p];
        try {
            part.thread = std::thread(run_part_patch_v2, static_cast<void*>(&part));
        } catch (std::system_error const&) {
            throw InternalError("<<QVXmain::>>\n", LookupMessage("qvx:threadcreationfailed"), -1);
        }
        part.started = true;
    }
    g->parts[0].threadId = std::this_thread::get_id();
    g->parts[0].started = true;
}

// Runs an autonomous run to its end and releases it.
void runToEnd(Globals* g, double startTime)
{
    // Part 0 is driven here on the calling thread with the argument -1; destroyRun later uses 0
    // for the stop.
    g->parts[0].run(-1);
    if (g->outputParams[0].normalise)
        progressText(g, LookupMessage("qvx:normalizing"));
    else if (g->outputParams[0].inPlace)
        progressText(g, LookupMessage("qvx:updatingoutput"));
    qvx_internal::cleanup_patches(g);
    ComplexMessage(LookupMessage("qvx:totaltime"), static_cast<float>(dtime() - startTime));
    // Two extra blank lines follow the total time when either of these two parameters is nonzero.
    if (g->canal[0].tParam != 0.0 || g->outputParams[0].tParamT != 0.0f)
        ComplexMessage("\n\n");
}

// The text and code of an autonomous failure, printed to the error file.
int reportAutonomousFailure(std::exception_ptr failure)
{
    // Only a QVXError carries a code; every other failure reports -1. The text is written under
    // the error-file mutex unless the library is quiet.
    char const* format = nullptr;
    std::string text;
    int code = -1;
    try {
        std::rethrow_exception(failure);
    } catch (QVXError const& e) {
        format = "%s\n";
        text = e.what();
        code = e.getCode();
    } catch (grelm::error const& e) {
        format = "grelm::error <%s> \n";
        text = e.what();
    } catch (std::exception const& e) {
        format = "std::exception caught <%s> \n";
        text = e.what();
    } catch (...) {
        format = "unknown exception caught <%s> \n";
        text = "...";
    }
    if (!qvx_internal::quiet()) {
        std::lock_guard<std::mutex> lock(qvx_internal::mutex_errfile);
        std::fprintf(gQVXCallbacks.errfile, format, text.c_str());
    }
    return code;
}

// A driven caller gets every failure as a QVXError.
[[noreturn]] void rethrowDriven(std::exception_ptr failure)
{
    // A QVXError passes unchanged. Any other failure becomes a QVXError of kind EXC_GENERAL with
    // code 48, keeping only the category of the original.
    try {
        std::rethrow_exception(failure);
    } catch (QVXError const&) {
        throw;
    } catch (grelm::error const&) {
        throw QVXError("Quavix::grelm::error caught \n", "", qvx_2_99_94::EXC_GENERAL, 48);
    } catch (std::bad_alloc const&) {
        // The caller may offer a smaller run: it needs to know why this one failed.
        throw QVXError("std::bad_alloc", "", qvx_2_99_94::EXC_GENERAL, 48);
    } catch (std::exception const&) {
        throw QVXError("Quavix::Unknown std::exception caught  \n", "", qvx_2_99_94::EXC_GENERAL, 48);
    } catch (...) {
        throw QVXError("Quavix::Unknown Internal Error  \n", "", qvx_2_99_94::EXC_GENERAL, 48);
    }
}

} // namespace

namespace qvx_2_99_94 {

P_handle* QVXmain(int argc, char const* const* argv, bool autonomousMode, void*, int handleArg, char const* handleText)
{
    initLibrary(autonomousMode);
    // The guard restores the caller's floating-point mode on every return and on every rethrow
    // below.
    qvx_internal::QVXFloatingPointMode guard("QVXmain(int argc, const char* const* argv,bool autonomousMode)");
    std::string folder;
    // An empty path is used when argv[0] is missing.
    qvx_internal::getExePath(argc > 0 && argv[0] ? argv[0] : "", folder);
    bool help = false;
    int const information = informationArguments(argc, argv, help);
    double const startTime = dtime();
    // The unique_ptr owns the run until one of the exits below releases it, either to destroyRun
    // or to the caller, so the run is never deleted twice.
    std::unique_ptr<Globals> run = std::make_unique<Globals>(handleArg, handleText);
    Globals* const g = run.get();
    try {
        // True when every argument after the program name asks for help or information, for
        // example "qvx -h" with 1 == 1; verbose setup and the "Initializing..." text are then
        // skipped.
        bool const informationOnly = information == argc - 1;
        if (!informationOnly) {
            leccmd_initverb(argc, argv);
            if (!help)
                progressText(g, "Initializing...");
        }
        LoadMessages(folder, "english");
        g->commandLine = commandLineOf(argc, argv);
        // True means there is nothing to run. The run is not started and is deleted by the
        // unique_ptr on return.
        if (leccmd(argc, argv, g, informationOnly)) {
            progressText(g, LookupMessage("qvx:terminate"));
            set_errorfile("stderr");
            exitWith(0);
            return nullptr;
        }
        if (g->verbose)
            printVerboseHeader(g, folder);
        checkpar(g);
        // A channel count of 0 is taken as 1.
        if (g->channels == 0)
            g->channels = 1;
        buildGraph(g);
        progressText(g, LookupMessage("qvx:processing"));
        startThreads(g);
        // Memory input or output, or driven mode, passes ownership of the started run to the
        // caller.
        if (g->memoryInput[0] || g->memoryInput[1] || g->memoryOutput || !autonomousMode)
            return run.release();
        runToEnd(g, startTime);
        progressText(g, LookupMessage("qvx:terminate"));
        qvx_internal::destroyRun(run.release());
        set_errorfile("stderr");
        exitWith(0);
        return nullptr;
    } catch (...) {
        std::exception_ptr const failure = std::current_exception();
        // In driven mode the run is destroyed before the failure is rethrown, so nothing of it is
        // left behind.
        if (!autonomousMode) {
            qvx_internal::destroyRun(run.release());
            rethrowDriven(failure);
        }
        // In autonomous mode the printed failure's code becomes the exit status, which is -1
        // unless the failure was a QVXError.
        int const code = reportAutonomousFailure(failure);
        progressText(g, LookupMessage("qvx:terminate"));
        qvx_internal::destroyRun(run.release());
        set_errorfile("stderr");
        exitWith(code);
        return nullptr;
    }
}

} // namespace qvx_2_99_94
