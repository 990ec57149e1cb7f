#pragma once

#include "concurrency/CriticalSection.h"
#include "osc/MessageFlag.h"
#include "osc/OscBundle.h"
#include "osc/OscMessage.h"
#include "osc/QueuedPreparation.h"

#include <atomic>
#include <cstddef>
#include <vector>

namespace kvx {

// The queue through which other threads hand an OSC interface's messages to
// the audio thread, which runs them at the start of its next block. Its lock
// guards only what waits in it: producers may wait for the lock, the audio
// thread only tries it and exchanges two lists' storage under it, and the
// messages run outside it.
//
// Each message is prepared on the thread that queues it (its client says
// how), so that running it on the audio thread costs neither memory nor a
// file. A message whose work belongs on the main thread holds the queue:
// the audio thread stops before it and asks the main thread to run it
// (RunHeldMessage), then runs the rest at its next block, so that messages
// keep their order and no queued message changes the state while the main
// thread reads it.
class OscAudioQueue {
    // What the calling thread runs of a queue, if anything.
    struct QueueRun;

public:
    // What the audio thread asks of the host: to have the main thread run
    // the message it holds the queue for.
    class MainThreadCaller {
    public:
        virtual ~MainThreadCaller() = default;
        // From the thread that runs the queue; neither locks nor allocates.
        // RunHeldMessage is to be called on the main thread soon after.
        virtual void CallSoon() noexcept = 0;
    };

    // The interface whose messages wait here.
    class Client {
    public:
        virtual ~Client() = default;
        // On the queuing thread: makes what the message (preparation.message)
        // needs ahead of its run.
        virtual void PrepareQueued(QueuedPreparation& preparation) const = 0;
        // One queued message, its failure reported: true when handled.
        virtual bool RunQueued(OscMessage const& message, MessageFlag const& flag) = 0;
        // On the main thread, once a held message has run: makes again what
        // that message may have made stale in a later one's preparation.
        virtual void PrepareAgain(QueuedPreparation& later) const = 0;
    };

    explicit OscAudioQueue(Client& client);
    // What is still queued goes unprocessed; the owner has stopped the audio
    // thread's calls before.
    ~OscAudioQueue();

    OscAudioQueue(OscAudioQueue const&) = delete;
    OscAudioQueue& operator=(OscAudioQueue const&) = delete;

    // Any thread; waits for the lock. A bundle goes in as one nested element.
    void Add(OscMessage const& message);
    void Add(OscBundle const& bundle);
    // Takes everything queued and runs it outside the lock; true when all it
    // ran was handled. With waitForLock (the delivering thread while DSP is
    // off), everything runs at once, what a hold left first. Without (the
    // audio thread), a busy lock leaves the queue for the next call, and,
    // while a main-thread caller is set, a message whose rows work on the
    // main thread holds the queue: nothing more of it runs until
    // RunHeldMessage has run that message.
    bool Process(MessageFlag const& flag, bool waitForLock);
    // Main thread: runs the message the queue is held for, if any, and lets
    // the audio thread run the rest at its next block. True when one ran.
    bool RunHeldMessage();
    // Null: the audio thread runs every message itself. Set before DSP runs.
    void SetMainThreadCaller(MainThreadCaller* caller) noexcept { mainThreadCaller.store(caller); }

    // True while the calling thread runs this queue as the audio thread
    // does: failures are then reported in place, without lock or memory.
    bool RunsInPlace() const noexcept;
    // What was prepared for a message of this queue that the calling thread
    // runs, or null; peeking leaves it to be found again.
    QueuedPreparation const* PreparationOf(OscMessage const& message, bool peek = false) const noexcept;
    // The message the calling thread runs had its failure reported in place.
    static void MarkRefused() noexcept;

    // Around one message: whether its own failure was reported in place,
    // apart from those of the messages it runs (a recalled snapshot's) and
    // of the one that runs it.
    class RefusalScope {
    public:
        RefusalScope() noexcept;
        ~RefusalScope();
        RefusalScope(RefusalScope const&) = delete;
        RefusalScope& operator=(RefusalScope const&) = delete;
        bool Refused() const noexcept;

    private:
        QueueRun* const run;
        bool const outer;
    };

    // For a test that must hold the queue still.
    CriticalSection const& GetLock() const noexcept { return queueMutex; }

private:
    using Preparations = std::vector<QueuedPreparation>;
    // What was taken of the queue, and how far its run got.
    struct TakenQueue {
        OscBundle messages;
        Preparations preparations;
        // The preparations before it belong to messages run or passed over.
        std::size_t nextPreparation = 0;
        // Messages run so far, counted depth first.
        unsigned long numRun = 0;
        // The next message, which the queue is held for.
        OscMessage const* held = nullptr;
        MessageFlag flag = MessageFlag::normal;

        void Clear() noexcept;
    };
    // Who works on `taken`: nobody (idle), the audio thread, the main
    // thread; or nobody while a message waits for the main thread (held)
    // or the rest waits for the audio thread (released).
    enum class TakenState { idle, audio, held, main, released };
    class RunScope;
    static thread_local QueueRun* queueRun;

    void add(OscBundle::Element&& element);
    void prepare(OscBundle::Element const& element, Preparations& preparations) const;
    // Takes what is queued into the queue given (which is empty); false when
    // nothing was taken.
    bool take(TakenQueue& into, bool waitForLock);
    // Runs the queue's messages from the first not run yet. Holding, it
    // stops before a message whose rows work on the main thread and returns false.
    bool runTaken(TakenQueue& queue, MessageFlag const& flag, bool holding, bool& allHandled);
    bool runTakenFrom(TakenQueue& queue, OscBundle const& bundle, unsigned long& position, MessageFlag const& flag,
                      bool holding, bool& allHandled);
    // The audio thread's run, and the run at once of the delivering thread.
    bool processOnAudioThread(MessageFlag const& flag);
    bool processAtOnce(MessageFlag const& flag);
    // What a hold left, run on the delivering thread before what is queued.
    void runLeftOver(bool& allHandled);
    // Whether the calling thread is inside a run of `taken`.
    bool runsTakenOnThisThread() const noexcept;
    // The run that threw is over: nothing of it is run again.
    void abandonTaken() noexcept;

    Client& client;
    CriticalSection queueMutex;
    OscBundle queue;
    Preparations queuedPreparations;
    // The audio thread's take, kept while a hold lasts.
    TakenQueue taken;
    std::atomic<TakenState> takenState{TakenState::idle};
    std::atomic<MainThreadCaller*> mainThreadCaller{nullptr};
};

} // namespace kvx
