/*
 * Sets up process-wide state once. initLibrary, init_qvx_callbacks and set_qvx_callbacks each
 * check an atomic flag with an acquire load and check it again under a mutex, so concurrent first
 * calls install a single callback set. The set lives in gQVXCallbacks. installSet points the error
 * file at stderr and fills the seven callbacks with either the prg_ or the so_ functions, and
 * set_qvx_callbacks can then replace up to six of them. set_errorfile swaps the error file under
 * mutex_errfile.
 */
#include "program/LibraryStartup.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "grelm/LangMessages.h"
#include "grelm/QVXCallbacks.h"
#include "program/CallbackSets.h"
#include "transform/EnvelopeProcessor.h"

namespace qvx_internal {

// Stored only after the envelope factory is installed, so a reader that sees true with its acquire
// load also sees the factory.
std::atomic<bool> qvx_is_initialized{false};
std::mutex mutex_init_qvx;
std::mutex mutex_callbacks;

char const* version_qvx() { return "$Revision: qvx 2.99.94 $"; }

} // namespace qvx_internal

using namespace qvx_internal;

namespace {

// Bounds both the snprintf copies and the strncmp of error-file names, so longer names are cut and
// compared only up to this length.
constexpr std::size_t kNameLength = sizeof(QVXCallbackRec::errfilename);
// reportMessage through closeProgress; the exit callback is not among them.
constexpr std::int64_t kReplaceableCount = 6;

// Set by whichever of init_qvx_callbacks and set_qvx_callbacks runs first; later calls of either
// change nothing.
std::atomic<bool> gCallbacksAreInitialized{false};
// Under mutex_callbacks, with no set installed yet.
void installSet(bool standalone)
{
    {
        std::lock_guard<std::mutex> lock(mutex_errfile);
        gQVXCallbacks.errfile = stderr;
        std::snprintf(gQVXCallbacks.errfilename, kNameLength, "%s", "stderr");
    }
    QVXCallbackRec& table = gQVXCallbacks;
    table.version = 2;
    table.count = kReplaceableCount;
    if (standalone) {
        table.reportMessage = prg_stdcbk_reportmessage;
        table.reportError = prg_stdcbk_reporterror;
        table.panic = prg_stdcbk_panic;
        table.setProgressString = prg_stdcbk_setprogressstring;
        table.reportProgress = prg_stdcbk_reportprogress;
        table.closeProgress = prg_stdcbk_closeprogress;
        table.exit = prg_stdcbk_exitqvx;
    } else {
        table.reportMessage = so_stdcbk_reportmessage;
        table.reportError = so_stdcbk_reporterror;
        table.panic = so_stdcbk_panic;
        table.setProgressString = so_stdcbk_setprogressstring;
        table.reportProgress = so_stdcbk_reportprogress;
        table.closeProgress = so_stdcbk_closeprogress;
        table.exit = so_stdcbk_exitqvx;
    }
}

template <class Callback>
void replaceIfSet(Callback& to, Callback from)
{
    // A null callback in the caller's record keeps the built-in one.
    if (from)
        to = from;
}

// The caller's replaceable callbacks, in table order, over the table's.
void takeCallbacks(QVXCallbackRec const& from, std::int64_t count)
{
    QVXCallbackRec& to = gQVXCallbacks;
    // count limits which entries are read, in table order: a record with count 3 replaces only
    // reportMessage, reportError and panic, and a count of 0 or less replaces none.
    if (count > 0)
        replaceIfSet(to.reportMessage, from.reportMessage);
    if (count > 1)
        replaceIfSet(to.reportError, from.reportError);
    if (count > 2)
        replaceIfSet(to.panic, from.panic);
    if (count > 3)
        replaceIfSet(to.setProgressString, from.setProgressString);
    if (count > 4)
        replaceIfSet(to.reportProgress, from.reportProgress);
    if (count > 5)
        replaceIfSet(to.closeProgress, from.closeProgress);
}

} // namespace

bool qvx_2_99_94::initLibrary(bool standalone)
{
    if (qvx_is_initialized.load(std::memory_order_acquire))
        return true;
    std::lock_guard<std::mutex> lock(mutex_init_qvx);
    // A relaxed load is enough here because holding the mutex already orders it after any earlier
    // store.
    if (!qvx_is_initialized.load(std::memory_order_relaxed)) {
        // Does nothing if set_qvx_callbacks has already installed a set, so a set supplied earlier
        // by the caller survives.
        init_qvx_callbacks(standalone);
        // The analyses create their envelope processors through this factory.
        qvx_internal::EnvelopeProcessor::install();
        qvx_is_initialized.store(true, std::memory_order_release);
    }
    return true;
}

void init_qvx_callbacks(bool standalone)
{
    if (gCallbacksAreInitialized.load(std::memory_order_acquire))
        return;
    std::lock_guard<std::mutex> lock(mutex_callbacks);
    if (gCallbacksAreInitialized.load(std::memory_order_relaxed))
        return;
    installSet(standalone);
    gCallbacksAreInitialized.store(true, std::memory_order_release);
}

void set_qvx_callbacks(QVXCallbackRec* record)
{
    if (gCallbacksAreInitialized.load(std::memory_order_acquire))
        return;
    std::lock_guard<std::mutex> lock(mutex_callbacks);
    if (gCallbacksAreInitialized.load(std::memory_order_relaxed))
        return;
    // The embedded set goes in first, so callbacks the record leaves null or beyond its count stay
    // as the so_ functions.
    installSet(false);
    if (record)
        takeCallbacks(*record, std::min(record->count, kReplaceableCount));
    gCallbacksAreInitialized.store(true, std::memory_order_release);
}

void set_errorfile(char const* name)
{
    std::string current;
    {
        std::lock_guard<std::mutex> lock(mutex_errfile);
        // Reselecting the current name returns without reopening or closing anything.
        if (std::strncmp(name, gQVXCallbacks.errfilename, kNameLength) == 0)
            return;
        bool const toStderr = std::strcmp(name, "stderr") == 0;
        std::FILE* file = toStderr ? stderr : std::fopen(name, "a");
        if (file) {
            std::FILE* previous = gQVXCallbacks.errfile;
            gQVXCallbacks.errfile = file;
            std::snprintf(gQVXCallbacks.errfilename, kNameLength, "%s", name);
            // stderr is never closed, and the file just installed is never closed.
            if (previous && previous != stderr && previous != file)
                std::fclose(previous);
            return;
        }
        // The name is copied under the lock so that the warning can use it after the lock is
        // released.
        current = gQVXCallbacks.errfilename;
    }
    // The warning itself goes to the error file, so it waits for the lock to be released.
    ComplexWarning(LookupMessage("general:changerrfile"), name, current.c_str());
}
