// Deferral to the main thread and queue elements.

#include "HostObjects.h"
#include "MethodCall.h"
#include "Runtime.h"
#include "ThreadRole.h"

#include "ext_proto.h"
#include "maxhost/QelemHints.h"

using namespace maxhost;

struct maxhost_qelem {
    std::shared_ptr<QelemState> state;
};

namespace {

// The atoms are copied into the closure because the caller's argv need not outlive this call; the
// method later runs on the main thread with the copies.
void queueCall(void* ob, method fn, t_symbol* sym, short argc, t_atom* argv)
{
    std::vector<t_atom> atoms;
    if (argc > 0 && argv != nullptr)
        atoms.assign(argv, argv + argc);
    Runtime::get().mainQueue.push(ob, [ob, fn, sym, atoms]() mutable {
        MethodCall::gimme(fn, ob, sym, static_cast<long>(atoms.size()), atoms.data());
    });
}

void* deferNowOnMain(void* ob, method fn, t_symbol* sym, short argc, t_atom* argv)
{
    if (fn == nullptr)
        return nullptr;
    // On the main thread the method runs right away; from any other thread it is queued for the
    // main thread.
    if (currentThreadRole() == ThreadRole::Main)
        MethodCall::gimme(fn, ob, sym, argc, argv);
    else
        queueCall(ob, fn, sym, argc, argv);
    return nullptr;
}

} // namespace

extern "C" {

void* defer(void* ob, method fn, t_symbol* sym, short argc, t_atom* argv)
{
    return deferNowOnMain(ob, fn, sym, argc, argv);
}

void* defer_medium(void* ob, method fn, t_symbol* sym, short argc, t_atom* argv)
{
    return deferNowOnMain(ob, fn, sym, argc, argv);
}

// Always queues, even when called on the main thread, so the method never runs inside the caller.
void* defer_low(void* ob, method fn, t_symbol* sym, short argc, t_atom* argv)
{
    if (fn != nullptr)
        queueCall(ob, fn, sym, argc, argv);
    return nullptr;
}

t_qelem* qelem_new(void* obj, method fn)
{
    if (fn == nullptr)
        return nullptr;
    auto* q = new maxhost_qelem;
    // The state is shared so the main queue can keep holding it after the handle itself is
    // deleted.
    q->state = std::make_shared<QelemState>();
    q->state->object = obj;
    q->state->fn = fn;
    return q;
}

void qelem_set(t_qelem* q)
{
    if (q != nullptr)
        Runtime::get().mainQueue.setQelem(q->state, false);
}

void qelem_front(t_qelem* q)
{
    if (q != nullptr)
        Runtime::get().mainQueue.setQelem(q->state, true);
}

void qelem_unset(t_qelem* q)
{
    // Only clears the set flag; the queue holds a shared pointer to the same state and so sees the
    // change.
    if (q != nullptr)
        q->state->set.store(false);
}

void maxhost_qelem_reportsonly(void* q)
{
    if (q != nullptr)
        static_cast<t_qelem*>(q)->state->reportsOnly.store(true);
}

void qelem_free(t_qelem* q)
{
    if (q == nullptr)
        return;
    // The state is marked freed and unset before the handle is deleted, since the queue may still
    // hold this state through its shared pointer.
    q->state->freed.store(true);
    q->state->set.store(false);
    delete q;
}

} // extern "C"
