/*
 * Counts lock waits per thread. Each live WaitCounter links to the one before it through a
 * thread-local pointer, and only the innermost counter is counted. In builds without sanitizers,
 * the file defines its own pthread mutex, read-write lock and condition-wait functions. These come
 * before the C library's versions, add to the active counter through WaitCounterAccess, and then
 * call the library's own functions, found with dlsym(RTLD_NEXT).
 */
#include "WaitCounter.h"
#include "SanitizerBuild.h"

#if !KVX_SANITIZER_BUILD
#include <dlfcn.h>
#include <pthread.h>
#include <time.h>
#endif

namespace {

// This is thread_local, so locks taken by other threads never reach this thread's counter.
thread_local testing_support::WaitCounter* activeCounter = nullptr;

} // namespace

namespace testing_support {

struct WaitCounterAccess {
    static void countLock() noexcept
    {
        if (activeCounter != nullptr)
            ++activeCounter->locksTaken;
    }
    static void countWait() noexcept
    {
        if (activeCounter != nullptr)
            ++activeCounter->waits;
    }
};

// The constructor saves the outer counter so the destructor can restore it; counters must
// therefore end in the reverse order of their creation.
WaitCounter::WaitCounter() noexcept : previous(activeCounter)
{
    activeCounter = this;
}

WaitCounter::~WaitCounter()
{
    activeCounter = previous;
}

} // namespace testing_support

#if !KVX_SANITIZER_BUILD
namespace {

// The C library's own functions, found past this executable's. No static
// guard: a guard would take the very lock being replaced.
template <typename Function>
Function* next(char const* name, char const* version = nullptr)
{
    // RTLD_NEXT searches only objects loaded after this one, so the lookup finds the library's
    // function and not the replacement below. dlvsym also asks for one symbol version.
    void* found = version != nullptr ? dlvsym(RTLD_NEXT, name, version) : dlsym(RTLD_NEXT, name);
    return reinterpret_cast<Function*>(found);
}

using Lock = int(pthread_mutex_t*);
using ReadWriteLock = int(pthread_rwlock_t*);
using CondWait = int(pthread_cond_t*, pthread_mutex_t*);
using CondTimedWait = int(pthread_cond_t*, pthread_mutex_t*, timespec const*);
using CondClockWait = int(pthread_cond_t*, pthread_mutex_t*, clockid_t, timespec const*);

using testing_support::WaitCounterAccess;

// Counts a wait when the lock is busy (and the lock, when it is exclusive),
// then takes it as the caller asked.
template <typename Handle>
int take(Handle* handle, int (*attempt)(Handle*), int (*wait)(Handle*), bool exclusive)
{
    // With no active counter, the call goes straight to the library's blocking function, without
    // trying first.
    if (activeCounter != nullptr) {
        if (exclusive)
            WaitCounterAccess::countLock();
        // A successful try means the lock was free, so no wait is counted. For example, a mutex
        // held by another thread adds one to locks, the try fails, one is added to waits, and then
        // the call blocks.
        if (attempt(handle) == 0)
            return 0;
        WaitCounterAccess::countWait();
    }
    return wait(handle);
}

void countWait() noexcept
{
    WaitCounterAccess::countWait();
}

} // namespace

extern "C" {

int pthread_mutex_lock(pthread_mutex_t* mutex)
{
    static Lock* const tryLock = next<Lock>("pthread_mutex_trylock");
    static Lock* const lock = next<Lock>("pthread_mutex_lock");
    return take(mutex, tryLock, lock, true);
}

int pthread_rwlock_rdlock(pthread_rwlock_t* rwlock)
{
    static ReadWriteLock* const tryLock = next<ReadWriteLock>("pthread_rwlock_tryrdlock");
    static ReadWriteLock* const lock = next<ReadWriteLock>("pthread_rwlock_rdlock");
    // Passing false means a shared read lock adds to waits only, never to locks.
    return take(rwlock, tryLock, lock, false);
}

int pthread_rwlock_wrlock(pthread_rwlock_t* rwlock)
{
    static ReadWriteLock* const tryLock = next<ReadWriteLock>("pthread_rwlock_trywrlock");
    static ReadWriteLock* const lock = next<ReadWriteLock>("pthread_rwlock_wrlock");
    return take(rwlock, tryLock, lock, true);
}

int pthread_cond_wait(pthread_cond_t* condition, pthread_mutex_t* mutex)
{
    // The version is named so that the lookup gets the pthread_cond_wait of that symbol version,
    // not whichever one plain dlsym would choose.
    static CondWait* const wait = next<CondWait>("pthread_cond_wait", "GLIBC_2.3.2");
    // Every condition wait is counted before the call, whether or not it ends up blocking.
    countWait();
    return wait(condition, mutex);
}

int pthread_cond_timedwait(pthread_cond_t* condition, pthread_mutex_t* mutex, timespec const* until)
{
    static CondTimedWait* const wait = next<CondTimedWait>("pthread_cond_timedwait", "GLIBC_2.3.2");
    countWait();
    return wait(condition, mutex, until);
}

int pthread_cond_clockwait(pthread_cond_t* condition, pthread_mutex_t* mutex, clockid_t clock, timespec const* until)
{
    static CondClockWait* const wait = next<CondClockWait>("pthread_cond_clockwait");
    countWait();
    return wait(condition, mutex, clock, until);
}

} // extern "C"
#endif
