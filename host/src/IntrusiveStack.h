#pragma once

#include <atomic>

namespace maxhost {

// A stack of nodes linked through their own `next` member: any thread pushes
// without a lock or an allocation, and one side at a time takes the whole
// stack. Since nodes only leave all together, a pusher never compares
// against a node that left and came back.
template <typename Node>
class IntrusiveStack {
public:
    void push(Node* node) noexcept
    {
        node->next = top.load(std::memory_order_relaxed);
        while (!top.compare_exchange_weak(node->next, node, std::memory_order_release, std::memory_order_relaxed)) {
        }
    }

    // Every node pushed so far, linked oldest first.
    Node* takeAll() noexcept
    {
        Node* latest = top.exchange(nullptr, std::memory_order_acquire);
        Node* oldest = nullptr;
        while (latest != nullptr) {
            Node* next = latest->next;
            latest->next = oldest;
            oldest = latest;
            latest = next;
        }
        return oldest;
    }

    bool empty() const noexcept { return top.load(std::memory_order_acquire) == nullptr; }

private:
    std::atomic<Node*> top {nullptr};
};

} // namespace maxhost
