#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace kvx {

// Listeners called from several threads at once (the audio thread among them)
// while another thread adds or removes them. A call never waits: it reads the
// current list, which is never changed in place. A change publishes a new list
// and, before it returns, waits until no call that might still use the old one
// is running, so a removed listener is not called once Remove has returned.
// Listeners are not owned. Adding or removing a listener from inside one of the
// calls is allowed; that change cannot wait for the call it is made from, so
// the listener removed then may still hear the rest of that call.
template <typename Listener>
class ConcurrentListenerList {
public:
    ConcurrentListenerList() = default;
    ConcurrentListenerList(ConcurrentListenerList const&) = delete;
    ConcurrentListenerList& operator=(ConcurrentListenerList const&) = delete;
    ~ConcurrentListenerList() { delete current.load(); }

    // Appends, unless null or already there.
    void Add(Listener* listener)
    {
        if (listener == nullptr)
            return;
        std::lock_guard<std::mutex> const lock(writer);
        List const* const old = current.load();
        auto next = old != nullptr ? std::make_unique<List>(*old) : std::make_unique<List>();
        for (Listener* existing : *next)
            if (existing == listener)
                return;
        next->push_back(listener);
        publish(next.release());
    }

    // Removes the first entry equal to it; null or absent is ignored.
    void Remove(Listener* listener)
    {
        std::lock_guard<std::mutex> const lock(writer);
        List const* const old = current.load();
        if (listener == nullptr || old == nullptr)
            return;
        auto next = std::make_unique<List>(*old);
        for (auto i = next->begin(); i != next->end(); ++i) {
            if (*i == listener) {
                next->erase(i);
                publish(next.release());
                return;
            }
        }
    }

    void Clear()
    {
        std::lock_guard<std::mutex> const lock(writer);
        publish(nullptr);
    }

    // Calls call(listener) for every listener, in the order they were added.
    // Takes no lock and allocates nothing.
    template <typename Call>
    void ForEach(Call&& call) const
    {
        CallScope const scope(*this);
        if (List const* const list = current.load())
            for (Listener* listener : *list)
                call(*listener);
    }

private:
    using List = std::vector<Listener*>;

    // A call registers under the current epoch; a change waits only for the
    // calls of the epoch it closes, so calls that keep coming cannot hold it up.
    struct CallScope {
        explicit CallScope(ConcurrentListenerList const& owner)
        {
            for (;;) {
                unsigned int const e = owner.epoch.load();
                calls = &owner.activeCalls[e & 1u];
                calls->fetch_add(1);
                // Counted under an epoch that is already closed: the change
                // may not have seen it, so register again.
                if (owner.epoch.load() == e)
                    break;
                calls->fetch_sub(1);
            }
            ++callDepth();
        }
        ~CallScope()
        {
            --callDepth();
            calls->fetch_sub(1);
        }
        std::atomic<unsigned int>* calls = nullptr;
    };

    // The calls running on this thread, in any list.
    static unsigned int& callDepth() noexcept
    {
        static thread_local unsigned int depth = 0;
        return depth;
    }

    // All operations are sequentially consistent. A call that registered
    // under the epoch closed here may hold the old list and is waited for; a
    // call registered under the new epoch confirmed it after the exchange, so
    // it reads the new list. Calls of the epoch before were waited for by the
    // previous change, which holds the writer lock too.
    void publish(List const* next)
    {
        std::unique_ptr<List const> old(current.exchange(next));
        if (callDepth() > 0) {
            // A change made from inside a call: the list stays valid until the
            // list itself is destroyed.
            retired.emplace_back(std::move(old));
            return;
        }
        unsigned int const closed = epoch.fetch_add(1);
        while (activeCalls[closed & 1u].load() != 0)
            std::this_thread::yield();
    }

    std::atomic<List const*> current{nullptr};
    mutable std::atomic<unsigned int> epoch{0};
    mutable std::atomic<unsigned int> activeCalls[2] = {0, 0};
    std::mutex writer;
    std::vector<std::unique_ptr<List const>> retired;
};

} // namespace kvx
