/*
 * Fronts a process-wide MessageCatalogue and sends printf-style output to reportMessageV, printing
 * nothing while l_quiet is non-zero. LoadMessages fills the table of area file names and then
 * loads the catalogue, once per process. LookupMessage reads that catalogue without a lock.
 * MessageDie and KernelExit end a run by throwing qvx_2_99_94::KernelExit instead of printing.
 */
#include "grelm/LangMessages.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "grelm/MessageCatalogue.h"
#include "grelm/QVXCallbacks.h"
#include "grelm/QVXError.h"

namespace qvx_internal {

std::atomic<int> l_quiet{0};
std::mutex mutex_langmessages;
std::mutex mutex_debug_messages;

namespace {

// The process-wide catalogue: never destroyed, so that texts handed out stay
// valid for the life of the process, also for threads still running at exit.
MessageCatalogue& catalogue()
{
    static MessageCatalogue* instance = new MessageCatalogue;
    return *instance;
}

// A null-terminated array whose entries point into theMFilesStore; each refill reassigns those
// strings, so pointers taken from langMessagesFiles before a refill may no longer be valid.
char const* theMFiles[MessageCatalogue::kAreaCount + 1] = {};
std::string theMFilesStore[MessageCatalogue::kAreaCount];

void reportUnlessQuiet(char const* format, va_list args)
{
    if (!quiet())
        reportMessageV(format, args);
}

constexpr int kParamColumn = 33;
constexpr int kParamLastColumn = 218;

} // namespace
} // namespace qvx_internal

using namespace qvx_internal;

void LoadMessages(std::string& baseFolder, char const* language)
{
    // Returns early without the lock; the catalogue's load repeats its own check under its own
    // lock, so two callers that both get past here still load it only once.
    if (catalogue().loaded())
        return;
    std::lock_guard<std::mutex> lock(mutex_langmessages);
    fillLangMessagesFiles(language);
    catalogue().load(baseFolder, language);
}

char const* LookupMessage(char const* key) { return catalogue().lookup(key); }

void MakeFilePathName(char const* language, char const* area, char* out)
{
    std::snprintf(out, 1024, "%s", MessageCatalogue::relativeFileName(language, area).c_str());
}

void fillLangMessagesFiles(char const* language)
{
    for (int i = 0; i < MessageCatalogue::kAreaCount; ++i) {
        theMFilesStore[i] = MessageCatalogue::relativeFileName(language, messageAreaNames[i]);
        theMFiles[i] = theMFilesStore[i].c_str();
    }
    theMFiles[MessageCatalogue::kAreaCount] = nullptr;
}

char const* const* langMessagesFiles() { return theMFiles; }

void ComplexWarning(char const* format, ...)
{
    va_list args;
    va_start(args, format);
    reportUnlessQuiet(format, args);
    va_end(args);
}

void ComplexWarningV(char const* format, va_list args) { reportUnlessQuiet(format, args); }

void ComplexMessage(char const* format, ...)
{
    va_list args;
    va_start(args, format);
    reportUnlessQuiet(format, args);
    va_end(args);
}

void ComplexParamMess(char const* format, ...)
{
    if (quiet())
        return;
    // Columns are counted from 1: the label starts in column 2 and every
    // colon moves the write position to column 33, before placeholders expand.
    char line[kParamLastColumn + 2];
    std::memset(line, ' ', kParamColumn - 1);
    int pos = 1;
    // Example: for "rate:%d", index 0 is a blank, "rate" fills 1 to 4, indices 5 to 31 stay blank
    // from the memset, and ":%d" lands at 32 to 34. The loop stops at index 218, so the newline
    // and terminator still fit the 220-byte line.
    for (char const* p = format; *p && pos < kParamLastColumn; ++p) {
        if (*p == ':')
            pos = kParamColumn - 1;
        line[pos++] = *p;
    }
    line[pos++] = '\n';
    line[pos] = '\0';
    va_list args;
    va_start(args, format);
    reportMessageV(line, args);
    va_end(args);
}

void ComplexMessageBlocked(char const* format, ...)
{
    std::lock_guard<std::mutex> lock(mutex_debug_messages);
    va_list args;
    va_start(args, format);
    reportUnlessQuiet(format, args);
    va_end(args);
}

void CreateMessageString(std::string& out, char const* format, ...)
{
    char buffer[2048];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    out = buffer;
}

void set_quiet() { l_quiet.store(1); }

void unset_quiet() { l_quiet.store(0); }

void MessageDie(char const* format, ...)
{
    char buffer[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    throw qvx_2_99_94::KernelExit(-42, buffer);
}

// Non-zero codes throw at once with fixed text. Code 0 first prints the premature-termination text
// (unless quiet) and then throws with it; that text outlives the throw because the catalogue is
// never destroyed, and a missing key comes back as the string literal itself.
void KernelExit(int code)
{
    if (code != 0)
        throw qvx_2_99_94::KernelExit(code, "KernelExit\n");
    char const* text = LookupMessage("qvx:prematureterm");
    ComplexMessage("\n%s\n", text);
    throw qvx_2_99_94::KernelExit(0, text);
}

// Returns the first character that is not a blank, tab, CR or LF and leaves the cursor one past
// it: for "  x1" it returns 'x' with the cursor on '1'. A '\0' result means the text ended.
char SkipWhiteSpaceBIS(char** cursor)
{
    char* p = *cursor;
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r')
        ++p;
    *cursor = p + 1;
    return *p;
}

char const* version_langmessages() { return "$Revision: langmessages 2.99 $"; }
