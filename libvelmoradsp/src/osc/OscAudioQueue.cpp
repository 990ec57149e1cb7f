/*
 * Producers prepare each message on their own thread, then append it and its preparations under
 * queueMutex. The processing thread swaps the whole queue into a TakenQueue and runs it outside
 * the lock. A thread_local chain of QueueRun records tells PreparationOf, RunsInPlace and
 * RefusalScope which taken queue the calling thread is running. The atomic takenState passes the
 * audio thread's taken queue between threads. The audio thread can stop before a message that
 * needs the main thread (held). RunHeldMessage then runs that message (released), and a later run
 * resumes after the messages counted in numRun.
 */
#include "osc/OscAudioQueue.h"

#include "concurrency/ScopedLock.h"

#include <thread>
#include <utility>

namespace kvx {

// One record per RunScope, linked through outer to the run the same thread started before it.
struct OscAudioQueue::QueueRun {
    OscAudioQueue const* owner;
    TakenQueue* queue;
    // The audio thread's run: reports take neither a lock nor memory.
    bool inPlace;
    QueueRun* outer;
    // The message being run had its failure reported in place.
    bool refused = false;
};

// Each thread sees only its own runs; the pointer is null outside any run.
thread_local OscAudioQueue::QueueRun* OscAudioQueue::queueRun = nullptr;

// Per thread: another thread may run what it took of a queue meanwhile.
class OscAudioQueue::RunScope {
public:
    RunScope(OscAudioQueue const& owner, TakenQueue& queue, bool inPlace) : run{&owner, &queue, inPlace, queueRun}
    {
        // A run started inside another one pushes onto the chain, and the destructor pops it
        // again, so nested runs unwind in order.
        queueRun = &run;
    }
    ~RunScope() { queueRun = run.outer; }
    RunScope(RunScope const&) = delete;
    RunScope& operator=(RunScope const&) = delete;

private:
    QueueRun run;
};

OscAudioQueue::RefusalScope::RefusalScope() noexcept : run(queueRun), outer(run != nullptr && run->refused)
{
    if (run != nullptr)
        run->refused = false;
}

OscAudioQueue::RefusalScope::~RefusalScope()
{
    if (run != nullptr)
        run->refused = outer;
}

bool OscAudioQueue::RefusalScope::Refused() const noexcept
{
    return run != nullptr && run->refused;
}

void OscAudioQueue::MarkRefused() noexcept
{
    // Outside any run, marking has no effect.
    if (queueRun != nullptr)
        queueRun->refused = true;
}

// Resets the progress counters too, so that a later batch starts from its first message and first
// preparation.
void OscAudioQueue::TakenQueue::Clear() noexcept
{
    messages.Clear();
    preparations.clear();
    nextPreparation = 0;
    numRun = 0;
    held = nullptr;
}

OscAudioQueue::OscAudioQueue(Client& client) : client(client) {}

OscAudioQueue::~OscAudioQueue() = default;

void OscAudioQueue::Add(OscMessage const& message)
{
    add(OscBundle::Element(message));
}

void OscAudioQueue::Add(OscBundle const& bundle)
{
    add(OscBundle::Element(bundle));
}

// An element holds its message by pointer: the message prepared here is the
// one the queue runs.
void OscAudioQueue::add(OscBundle::Element&& element)
{
    // Preparing happens before the lock is taken, so PrepareQueued's work never holds up the audio
    // thread's TryEnter.
    Preparations preparations;
    prepare(element, preparations);
    ScopedLock const lock(queueMutex);
    // Reserving before the element is added means a failed allocation leaves the queue unchanged.
    queuedPreparations.reserve(queuedPreparations.size() + preparations.size());
    queue.Add(std::move(element));
    for (QueuedPreparation& preparation : preparations)
        queuedPreparations.push_back(std::move(preparation));
}

void OscAudioQueue::prepare(OscBundle::Element const& element, Preparations& preparations) const
{
    // Nested bundles are walked depth first, in the same order as runTakenFrom, so the
    // preparations list follows run order.
    if (OscBundle const* bundle = element.GetBundle()) {
        for (unsigned long i = 0; i < bundle->GetNumElements(); ++i)
            prepare((*bundle)[i], preparations);
        return;
    }
    OscMessage const* message = element.GetMessage();
    if (message == nullptr)
        return;
    QueuedPreparation preparation;
    preparation.message = message;
    client.PrepareQueued(preparation);
    // Empty preparations are not kept, so PreparationOf returns null for those messages.
    if (!preparation.IsEmpty())
        preparations.push_back(std::move(preparation));
}

bool OscAudioQueue::Process(MessageFlag const& flag, bool waitForLock)
{
    return waitForLock ? processAtOnce(flag) : processOnAudioThread(flag);
}

// Under the lock only the storage of two bundles and two lists is
// exchanged, nothing is allocated, and the messages run after the unlock.
bool OscAudioQueue::take(TakenQueue& into, bool waitForLock)
{
    if (waitForLock) {
        ScopedLock const lock(queueMutex);
        // into is empty, so the swap leaves the queue empty and gives it into's old storage to
        // reuse.
        queue.SwapWith(into.messages);
        queuedPreparations.swap(into.preparations);
    } else if (queueMutex.TryEnter()) {
        if (queue.IsNotEmpty()) {
            queue.SwapWith(into.messages);
            queuedPreparations.swap(into.preparations);
        }
        queueMutex.Exit();
    }
    return into.messages.IsNotEmpty();
}

// What a hold left runs first, then what was queued since.
bool OscAudioQueue::processOnAudioThread(MessageFlag const& flag)
{
    TakenState state = takenState.load(std::memory_order_acquire);
    // In the audio, held or main state, another run owns taken or a hold is still pending. The
    // block then returns true and runs nothing; a failed exchange means the state changed
    // meanwhile.
    if ((state != TakenState::idle && state != TakenState::released)
        || !takenState.compare_exchange_strong(state, TakenState::audio, std::memory_order_acquire))
        return true;
    MainThreadCaller* const caller = mainThreadCaller.load();
    bool allHandled = true;
    try {
        RunScope const scope(*this, taken, true);
        // The first pass finishes what a released hold left; the second takes what was queued
        // since.
        for (bool const fresh : {false, true}) {
            if (fresh ? !take(taken, false) : taken.messages.IsEmpty())
                continue;
            // The flag is kept with taken, so a held message and any leftovers run with the flag
            // of their own batch.
            taken.flag = flag;
            // runTaken can return false only when holding, and holding needs a caller, so caller
            // is not null here.
            if (!runTaken(taken, flag, caller != nullptr, allHandled)) {
                // held is stored before CallSoon, so the main thread's RunHeldMessage finds it.
                takenState.store(TakenState::held, std::memory_order_release);
                caller->CallSoon();
                // taken is not cleared here: numRun and nextPreparation record where the run
                // resumes.
                return allHandled;
            }
            taken.Clear();
        }
    } catch (...) {
        // The rest of the batch is dropped, and taken is made idle so later blocks can run again.
        abandonTaken();
        throw;
    }
    takenState.store(TakenState::idle, std::memory_order_release);
    return allHandled;
}

// DSP has stopped: what the audio thread left, a held message included, runs
// here first (unless this very thread is running it already, further up).
bool OscAudioQueue::processAtOnce(MessageFlag const& flag)
{
    bool allHandled = true;
    // If this thread already runs taken further up, takenState is audio or main by its own doing,
    // and runLeftOver would yield forever.
    if (!runsTakenOnThisThread())
        runLeftOver(allHandled);
    // A local TakenQueue, so this run never touches taken.
    TakenQueue now;
    if (!take(now, true))
        return allHandled;
    RunScope const scope(*this, now, false);
    runTaken(now, flag, false, allHandled);
    return allHandled;
}

void OscAudioQueue::runLeftOver(bool& allHandled)
{
    TakenState state = takenState.load(std::memory_order_acquire);
    for (;;) {
        // The audio thread's last block, or the main thread's held message, ends soon.
        if (state == TakenState::audio || state == TakenState::main) {
            // A run on another thread owns taken, so this waits until it gives taken up.
            std::this_thread::yield();
            state = takenState.load(std::memory_order_acquire);
            continue;
        }
        // Takes taken over from idle, held or released. A held message has not been counted in
        // numRun, so the run below runs it here.
        if (takenState.compare_exchange_weak(state, TakenState::main, std::memory_order_acquire))
            break;
    }
    try {
        RunScope const scope(*this, taken, false);
        // When the state was idle, taken was empty, so there is nothing to run.
        if (taken.messages.IsNotEmpty())
            runTaken(taken, taken.flag, false, allHandled);
    } catch (...) {
        abandonTaken();
        throw;
    }
    taken.Clear();
    takenState.store(TakenState::idle, std::memory_order_release);
}

bool OscAudioQueue::RunHeldMessage()
{
    TakenState state = TakenState::held;
    // Only a held queue can be run here; in any other state, this returns false.
    if (!takenState.compare_exchange_strong(state, TakenState::main, std::memory_order_acquire))
        return false;
    try {
        RunScope const scope(*this, taken, false);
        OscMessage const& message = *taken.held;
        // held is cleared before the run, so an exception leaves no pointer to the message behind.
        taken.held = nullptr;
        client.RunQueued(message, taken.flag);
        // Starts at nextPreparation: these preparations belong to messages after the held one.
        for (std::size_t i = taken.nextPreparation; i < taken.preparations.size(); ++i)
            client.PrepareAgain(taken.preparations[i]);
    } catch (...) {
        abandonTaken();
        throw;
    }
    // The count now covers the held message, so the resumed run skips it.
    ++taken.numRun;
    // The next audio block, or a runLeftOver, runs the rest of the batch.
    takenState.store(TakenState::released, std::memory_order_release);
    return true;
}

void OscAudioQueue::abandonTaken() noexcept
{
    taken.Clear();
    takenState.store(TakenState::idle, std::memory_order_release);
}

bool OscAudioQueue::runsTakenOnThisThread() const noexcept
{
    // The whole chain is walked, since the run of taken may sit further out than the innermost
    // run.
    for (QueueRun const* run = queueRun; run != nullptr; run = run->outer)
        if (run->queue == &taken)
            return true;
    return false;
}

bool OscAudioQueue::runTaken(TakenQueue& queue, MessageFlag const& flag, bool holding, bool& allHandled)
{
    // position counts every message from the start, including those already run. For example, with
    // numRun 2 after a hold, the first two messages are passed over and the third is run.
    unsigned long position = 0;
    return runTakenFrom(queue, queue.messages, position, flag, holding, allHandled);
}

bool OscAudioQueue::runTakenFrom(TakenQueue& queue, OscBundle const& bundle, unsigned long& position,
                                 MessageFlag const& flag, bool holding, bool& allHandled)
{
    for (unsigned long i = 0; i < bundle.GetNumElements(); ++i) {
        OscBundle::Element const& element = bundle[i];
        if (OscBundle const* nested = element.GetBundle()) {
            if (!runTakenFrom(queue, *nested, position, flag, holding, allHandled))
                return false;
            continue;
        }
        OscMessage const* message = element.GetMessage();
        // position is advanced for each message, so skipped messages keep the count aligned with
        // numRun.
        if (message == nullptr || position++ < queue.numRun)
            continue;
        // Peeking leaves nextPreparation as it is, so the preparation can still be taken when the
        // message runs.
        if (QueuedPreparation const* prepared = holding ? PreparationOf(*message, true) : nullptr;
            prepared != nullptr && prepared->onMainThread) {
            // numRun is not raised, so the held message is the next one counted for running.
            queue.held = message;
            return false;
        }
        // RunQueued is called first, so every message runs even after an earlier one failed.
        allHandled = client.RunQueued(*message, flag) && allHandled;
        ++queue.numRun;
    }
    return true;
}

bool OscAudioQueue::RunsInPlace() const noexcept
{
    // True only for this queue's run, and only for a run started with inPlace set.
    return queueRun != nullptr && queueRun->owner == this && queueRun->inPlace;
}

QueuedPreparation const* OscAudioQueue::PreparationOf(OscMessage const& message, bool peek) const noexcept
{
    QueueRun* const run = queueRun;
    // Only the calling thread's innermost run is asked; if it belongs to another queue, this
    // returns null.
    if (run == nullptr || run->owner != this)
        return nullptr;
    TakenQueue& queue = *run->queue;
    // In queue order: a message not reached here (another handler took it)
    // is passed over.
    for (std::size_t i = queue.nextPreparation; i < queue.preparations.size(); ++i) {
        // For example, with preparations for m1, m2 and m3 and nextPreparation 0, asking for m2
        // returns index 1 and sets nextPreparation to 2, so m1's preparation is no longer found.
        if (queue.preparations[i].message == &message) {
            if (!peek)
                queue.nextPreparation = i + 1;
            return &queue.preparations[i];
        }
    }
    return nullptr;
}

} // namespace kvx
