// A library to preload into any program of the project (LD_PRELOAD) that
// counts what one named thread does that a real-time thread must not: heap
// allocations (the malloc family, which operator new goes through), mutex and
// read-write locks taken, and waits (a lock that was busy, a condition
// variable). The thread is the one that names itself THREAD_CALL_COUNTER_NAME
// (by default "maxhost audio", the host's audio thread) with
// pthread_setname_np; every thread that takes the name adds to the counts.
// At exit one line goes to standard error:
//   thread-call-counter "maxhost audio": 0 allocations, 0 locks, 0 waits
// THREAD_CALL_COUNTER_TRACE=N also prints the call stack of the first N
// counted calls, to find where they come from.
//
//   LD_PRELOAD=$PWD/build/release/tests/support/libthread_call_counter.so build/release/bin/maxrun --realtime ...

#include <dlfcn.h>
#include <execinfo.h>
#include <pthread.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
}

namespace {

std::atomic<long> allocations {0};
std::atomic<long> locks {0};
std::atomic<long> waits {0};
std::atomic<long> tracesLeft {0};

thread_local bool watched = false;
// Set while a stack is printed: what the printing calls itself is not counted.
thread_local bool tracing = false;

const char* watchedName()
{
    const char* name = std::getenv("THREAD_CALL_COUNTER_NAME");
    return name != nullptr && *name != '\0' ? name : "maxhost audio";
}

void trace(const char* what)
{
    if (tracesLeft.load(std::memory_order_relaxed) <= 0 || tracesLeft.fetch_sub(1) <= 0)
        return;
    tracing = true;
    void* frames[32];
    int const depth = backtrace(frames, 32);
    char head[96];
    int const length = std::snprintf(head, sizeof head, "thread-call-counter: %s at\n", what);
    if (length > 0)
        (void)!write(STDERR_FILENO, head, static_cast<size_t>(length));
    backtrace_symbols_fd(frames, depth, STDERR_FILENO);
    tracing = false;
}

bool counting()
{
    return watched && !tracing;
}

void countAllocation()
{
    if (!counting())
        return;
    allocations.fetch_add(1, std::memory_order_relaxed);
    trace("allocation");
}

void countLock()
{
    if (!counting())
        return;
    locks.fetch_add(1, std::memory_order_relaxed);
    trace("lock");
}

void countWait()
{
    if (!counting())
        return;
    waits.fetch_add(1, std::memory_order_relaxed);
    trace("wait");
}

template <typename Function>
Function* next(const char* name, const char* version = nullptr)
{
    void* found = version != nullptr ? dlvsym(RTLD_NEXT, name, version) : dlsym(RTLD_NEXT, name);
    return reinterpret_cast<Function*>(found);
}

// Counts the lock, and a wait when it is busy, then takes it as asked.
template <typename Handle>
int take(Handle* handle, int (*attempt)(Handle*), int (*wait)(Handle*))
{
    if (!counting())
        return wait(handle);
    countLock();
    if (attempt(handle) == 0)
        return 0;
    countWait();
    return wait(handle);
}

__attribute__((constructor)) void start()
{
    const char* trace = std::getenv("THREAD_CALL_COUNTER_TRACE");
    tracesLeft.store(trace != nullptr ? std::atol(trace) : 0);
}

__attribute__((destructor)) void report()
{
    char line[160];
    int const length = std::snprintf(line, sizeof line, "thread-call-counter \"%s\": %ld allocations, %ld locks, %ld waits\n",
                                     watchedName(), allocations.load(), locks.load(), waits.load());
    if (length > 0)
        (void)!write(STDERR_FILENO, line, static_cast<size_t>(length));
}

using Lock = int(pthread_mutex_t*);
using ReadWriteLock = int(pthread_rwlock_t*);
using CondWait = int(pthread_cond_t*, pthread_mutex_t*);
using CondTimedWait = int(pthread_cond_t*, pthread_mutex_t*, const timespec*);
using CondClockWait = int(pthread_cond_t*, pthread_mutex_t*, clockid_t, const timespec*);
using SetName = int(pthread_t, const char*);

} // namespace

extern "C" {

void* malloc(size_t size)
{
    countAllocation();
    return __libc_malloc(size);
}

void* calloc(size_t count, size_t size)
{
    countAllocation();
    return __libc_calloc(count, size);
}

void* realloc(void* p, size_t size)
{
    countAllocation();
    return __libc_realloc(p, size);
}

void* aligned_alloc(size_t alignment, size_t size)
{
    countAllocation();
    return __libc_memalign(alignment, size);
}

int posix_memalign(void** out, size_t alignment, size_t size)
{
    countAllocation();
    void* p = __libc_memalign(alignment, size);
    if (p == nullptr)
        return ENOMEM;
    *out = p;
    return 0;
}

int pthread_setname_np(pthread_t thread, const char* name)
{
    static SetName* const setName = next<SetName>("pthread_setname_np");
    if (pthread_equal(thread, pthread_self()) && std::strcmp(name, watchedName()) == 0)
        watched = true;
    return setName(thread, name);
}

int pthread_mutex_lock(pthread_mutex_t* mutex)
{
    static Lock* const tryLock = next<Lock>("pthread_mutex_trylock");
    static Lock* const lock = next<Lock>("pthread_mutex_lock");
    return take(mutex, tryLock, lock);
}

int pthread_rwlock_rdlock(pthread_rwlock_t* rwlock)
{
    static ReadWriteLock* const tryLock = next<ReadWriteLock>("pthread_rwlock_tryrdlock");
    static ReadWriteLock* const lock = next<ReadWriteLock>("pthread_rwlock_rdlock");
    return take(rwlock, tryLock, lock);
}

int pthread_rwlock_wrlock(pthread_rwlock_t* rwlock)
{
    static ReadWriteLock* const tryLock = next<ReadWriteLock>("pthread_rwlock_trywrlock");
    static ReadWriteLock* const lock = next<ReadWriteLock>("pthread_rwlock_wrlock");
    return take(rwlock, tryLock, lock);
}

int pthread_cond_wait(pthread_cond_t* condition, pthread_mutex_t* mutex)
{
    static CondWait* const wait = next<CondWait>("pthread_cond_wait", "GLIBC_2.3.2");
    countWait();
    return wait(condition, mutex);
}

int pthread_cond_timedwait(pthread_cond_t* condition, pthread_mutex_t* mutex, const timespec* until)
{
    static CondTimedWait* const wait = next<CondTimedWait>("pthread_cond_timedwait", "GLIBC_2.3.2");
    countWait();
    return wait(condition, mutex, until);
}

int pthread_cond_clockwait(pthread_cond_t* condition, pthread_mutex_t* mutex, clockid_t clock, const timespec* until)
{
    static CondClockWait* const wait = next<CondClockWait>("pthread_cond_clockwait");
    countWait();
    return wait(condition, mutex, clock, until);
}

} // extern "C"
