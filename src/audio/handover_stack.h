// Lock-free hand-over of objects between threads: any thread may push, one thread takes everything
// at once. Neither side can be held up by the other, so the audio device's thread may use it.
// Objects are linked through their own `link` member, which belongs to the stack while they are on it.
#pragma once

#include <atomic>

namespace brask::audio {

template <typename Node>
class HandoverStack {
public:
    void push(Node* node) {
        Node* top = head_.load(std::memory_order_relaxed);
        do {
            node->link = top;
        } while (!head_.compare_exchange_weak(top, node, std::memory_order_release,
                                              std::memory_order_relaxed));
    }

    // Every node pushed so far, newest first, linked through `link`; the stack is left empty.
    Node* takeAll() { return head_.exchange(nullptr, std::memory_order_acquire); }

    // Walks the nodes without taking them; safe only for nodes that are never taken while anyone
    // walks (the music list, which lives until the device is closed).
    Node* peek() const { return head_.load(std::memory_order_acquire); }

private:
    std::atomic<Node*> head_{nullptr};
};

}  // namespace brask::audio
