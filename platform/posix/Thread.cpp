/*
 * Maps the thread class onto pthreads: a thread is started with the Thread object as its context,
 * and the handle is kept as a 64-bit number, where 0 means that creation failed. It also names the
 * calling thread within the Linux limit and sleeps through interruptions.
 */
#include "concurrency/Thread.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <ctime>
#include <pthread.h>

namespace kvx {

// The entry function handed to the platform's thread creation.
class ThreadHelper {
public:
    static void* threadEntryProc(void* context)
    {
        // The context is the Thread passed to pthread_create, and its entry point runs on the new
        // thread.
        static_cast<Thread*>(context)->threadEntryPoint();
        return nullptr;
    }
};

static_assert(sizeof(pthread_t) <= sizeof(uint64_t), "a thread handle is stored in 64 bits");

uint64_t Thread::createPlatformThread(Thread* thread)
{
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0)
        return 0;
    pthread_t created{};
    int const result = pthread_create(&created, &attributes, &ThreadHelper::threadEntryProc, thread);
    pthread_attr_destroy(&attributes);
    // The attributes may be destroyed once pthread_create has returned; a failed create gives 0,
    // which joinPlatformThread then skips.
    return result == 0 ? static_cast<uint64_t>(created) : 0;
}

void Thread::joinPlatformThread(uint64_t threadHandle)
{
    if (threadHandle != 0)
        pthread_join(static_cast<pthread_t>(threadHandle), nullptr);
}

uint64_t Thread::getCurrentThreadId()
{
    return static_cast<uint64_t>(pthread_self());
}

void Thread::setCurrentThreadName(String const& threadName)
{
    // Linux takes 15 bytes and a NUL; a longer name is refused outright, so cut
    // it, and not inside a UTF-8 sequence.
    constexpr unsigned long maximumBytes = 15;
    std::string name = threadName.ToStdString();
    if (name.size() > maximumBytes) {
        unsigned long cut = maximumBytes;
        // Continuation bytes look like 10xxxxxx. If a two-byte character fills bytes 14 and 15,
        // cut moves from 15 to 14 and the whole character is dropped.
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
            --cut;
        name.resize(cut);
    }
    pthread_setname_np(pthread_self(), name.c_str());
}

void Thread::Sleep(Milliseconds const& duration)
{
    double const ms = duration.count();
    // The test is written negated so that NaN, zero and negative durations all return at once.
    if (!(ms > 0.0))
        return;
    // Fractions of a millisecond are dropped, so 0.5 ms does not sleep at all, and the cap keeps
    // the count within range. For 2500 ms the request is 2 s and 500000000 ns.
    auto const whole = static_cast<long long>(std::trunc(std::min(ms, 9.0e15)));
    timespec request{static_cast<time_t>(whole / 1000), static_cast<long>((whole % 1000) * 1000000)};
    timespec remaining{};
    // A signal ends nanosleep early, so the sleep resumes with only the time left.
    while (nanosleep(&request, &remaining) != 0 && errno == EINTR)
        request = remaining;
}

} // namespace kvx
