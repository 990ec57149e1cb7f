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

    struct CallScope {
        explicit CallScope(ConcurrentListenerList const& owner) : calls(owner.activeCalls)
        {
            calls.fetch_add(1);
            ++callDepth();
        }
        ~CallScope()
        {
            --callDepth();
            calls.fetch_sub(1);
        }
        std::atomic<unsigned int>& calls;
    };

    // The calls running on this thread, in any list.
    static unsigned int& callDepth() noexcept
    {
        static thread_local unsigned int depth = 0;
        return depth;
    }

    // Both operations are sequentially consistent: a call that began before
    // the exchange is counted by the time the count is read, and a call that
    // was not counted then reads the new list.
    void publish(List const* next)
    {
        std::unique_ptr<List const> old(current.exchange(next));
        if (callDepth() > 0) {
            // A change made from inside a call: the list stays valid until the
            // list itself is destroyed.
            retired.emplace_back(std::move(old));
            return;
        }
        while (activeCalls.load() != 0)
            std::this_thread::yield();
    }

    std::atomic<List const*> current{nullptr};
    mutable std::atomic<unsigned int> activeCalls{0};
    std::mutex writer;
    std::vector<std::unique_ptr<List const>> retired;
};

} // namespace kvx
