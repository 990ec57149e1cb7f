// Clocks and scheduled calls: they run on the scheduler thread.

#include "HostObjects.h"
#include "MethodCall.h"
#include "Runtime.h"

#include "ext_proto.h"

#include <cmath>
#include <mutex>

using namespace maxhost;

namespace {

struct Clock {
    static constexpr const char* className = "clock";
    static void addMethods(t_class*) {}

    ~Clock() { unset(); }

    // The lock only guards the bookkeeping: cancel() may wait for this
    // clock's callback to finish on the scheduler thread.
    void delay(double ms)
    {
        unset();
        std::uint64_t id = Runtime::get().scheduler.add(ms, object, [this] { asFunction<void* (*)(void*)>(fn)(object); });
        std::uint64_t stale;
        {
            std::lock_guard guard(lock);
            stale = std::exchange(scheduled, id);
        }
        if (stale != 0)
            Runtime::get().scheduler.cancel(stale);
    }

    // A callback that already ran leaves its identifier here; cancelling it is harmless.
    void unset()
    {
        std::uint64_t id;
        {
            std::lock_guard guard(lock);
            id = std::exchange(scheduled, 0);
        }
        if (id != 0)
            Runtime::get().scheduler.cancel(id);
    }

    void* object = nullptr;
    method fn = nullptr;
    std::mutex lock;
    std::uint64_t scheduled = 0;
};

Clock* clockOf(t_clock* c)
{
    return HostObjects<Clock>::get(c);
}

} // namespace

extern "C" {

t_clock* clock_new(void* obj, method fn)
{
    if (fn == nullptr)
        return nullptr;
    auto clock = std::make_unique<Clock>();
    clock->object = obj;
    clock->fn = fn;
    return reinterpret_cast<t_clock*>(HostObjects<Clock>::create(std::move(clock)));
}

void clock_delay(t_clock* c, long ms)
{
    clock_fdelay(c, static_cast<double>(ms));
}

void clock_fdelay(t_clock* c, double ms)
{
    if (Clock* clock = clockOf(c))
        clock->delay(std::isfinite(ms) ? ms : 0);
}

void clock_unset(t_clock* c)
{
    if (Clock* clock = clockOf(c))
        clock->unset();
}

void clock_free(t_clock* c)
{
    if (clockOf(c) != nullptr)
        object_free(c);
}

long gettime(void)
{
    return static_cast<long>(Runtime::get().scheduler.now());
}

void clock_getftime(double* time)
{
    if (time != nullptr)
        *time = Runtime::get().scheduler.now();
}

void schedule_delay(void* obj, method fn, double delay, t_symbol* s, short argc, t_atom* argv)
{
    if (fn == nullptr)
        return;
    Runtime::get().scheduler.addMessage(std::isfinite(delay) ? delay : 0, obj, fn, s, argc, argv);
}

} // extern "C"
