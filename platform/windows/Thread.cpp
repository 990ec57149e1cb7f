#include "concurrency/Thread.h"

#include "WindowsHeaders.h"

#include <algorithm>
#include <cmath>
#include <process.h>

namespace kvx {

// The entry function handed to the platform's thread creation.
class ThreadHelper {
public:
    static unsigned __stdcall threadEntryProc(void* context)
    {
        static_cast<Thread*>(context)->threadEntryPoint();
        return 0;
    }
};

namespace {

// The code that Windows debuggers read as a thread's name.
constexpr DWORD threadNameException = 0x406D1388;

// GCC has no structured exception handling: a vectored handler lets the naming
// exception pass when no debugger takes it.
LONG CALLBACK swallowThreadName(EXCEPTION_POINTERS* exception)
{
    return exception->ExceptionRecord->ExceptionCode == threadNameException ? EXCEPTION_CONTINUE_EXECUTION
                                                                             : EXCEPTION_CONTINUE_SEARCH;
}

} // namespace

static_assert(sizeof(HANDLE) <= sizeof(uint64_t), "a thread handle is stored in 64 bits");

uint64_t Thread::createPlatformThread(Thread* thread)
{
    unsigned id = 0;
    uintptr_t const created = _beginthreadex(nullptr, 0, &ThreadHelper::threadEntryProc, thread, 0, &id);
    return static_cast<uint64_t>(created);
}

void Thread::joinPlatformThread(uint64_t threadHandle)
{
    // The handle is closed only here, after the join: the thread never closes it.
    if (threadHandle == 0)
        return;
    auto const handle = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(threadHandle));
    WaitForSingleObject(handle, INFINITE);
    CloseHandle(handle);
}

uint64_t Thread::getCurrentThreadId()
{
    return static_cast<uint64_t>(GetCurrentThreadId());
}

void Thread::setCurrentThreadName(String const& threadName)
{
    static PVOID const handler = AddVectoredExceptionHandler(1, &swallowThreadName);
    if (handler == nullptr)
        return;
    // The words of the record debuggers read: its type, the name, and the
    // thread id with no flags above it.
    ULONG_PTR const arguments[] = {0x1000, reinterpret_cast<ULONG_PTR>(threadName.GetCString()),
                                   static_cast<ULONG_PTR>(GetCurrentThreadId())};
    RaiseException(threadNameException, 0, 3, arguments);
}

void Thread::Sleep(Milliseconds const& duration)
{
    double ms = duration.count();
    if (!(ms > 0.0))
        return;
    ms = std::trunc(std::min(ms, 9.0e15));
    // One call sleeps less than INFINITE milliseconds.
    constexpr double longest = 86400000.0;
    while (ms > 0.0) {
        double const now = std::min(ms, longest);
        ::Sleep(static_cast<DWORD>(now));
        ms -= now;
    }
}

} // namespace kvx
