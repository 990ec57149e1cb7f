#pragma once

// An intrusive stack that any thread may push onto and one side empties
// whole. Nothing is ever popped singly, so a node cannot come back while a
// pusher still compares against it: there is no ABA hazard. Used to pass
// records between the message threads and the audio thread without a lock.

#include <atomic>

namespace maxqvx {

template <class Node>
class LockFreeStack {
public:
    LockFreeStack() = default;
    LockFreeStack(const LockFreeStack&) = delete;
    LockFreeStack& operator=(const LockFreeStack&) = delete;

    // Lock-free; safe on the audio thread.
    void push(Node* node)
    {
        Node* top = head.load(std::memory_order_relaxed);
        do
            node->next = top;
        while (!head.compare_exchange_weak(top, node, std::memory_order_release, std::memory_order_relaxed));
    }

    // Everything pushed so far, oldest first.
    Node* takeAll()
    {
        Node* newest = head.exchange(nullptr, std::memory_order_acquire);
        Node* oldest = nullptr;
        while (newest != nullptr) {
            Node* next = newest->next;
            newest->next = oldest;
            oldest = newest;
            newest = next;
        }
        return oldest;
    }

    bool empty() const { return head.load(std::memory_order_acquire) == nullptr; }

private:
    std::atomic<Node*> head {nullptr};
};

} // namespace maxqvx
