/*
 * Passes bytes from one thread to another through two indices: Push alone writes the head, Pop and
 * Clear alone write the tail. Each side publishes its index with release after touching the slot,
 * and the other reads it with acquire.
 */
#include "link/RxQueue.h"

RxQueue::RxQueue() : m_buffer{}, m_head(0), m_tail(0) {}

bool RxQueue::Push(uint8_t b) {
    const int32_t head = m_head.load(std::memory_order_relaxed);
    const int32_t tail = m_tail.load(std::memory_order_acquire);
    const int32_t next = (head + 1) % SLOTS;
    // Head 4191 and tail 0 give next 0: storing would make the indices equal, which means empty.
    if (next == tail) {
        return false;
    }
    m_buffer[head] = b;
    m_head.store(next, std::memory_order_release);
    return true;
}

bool RxQueue::Pop(uint8_t& b) {
    const int32_t tail = m_tail.load(std::memory_order_relaxed);
    const int32_t head = m_head.load(std::memory_order_acquire);
    if (head == tail) {
        return false;
    }
    b = m_buffer[tail];
    m_tail.store((tail + 1) % SLOTS, std::memory_order_release);
    return true;
}

int32_t RxQueue::Count() const {
    const int32_t head = m_head.load(std::memory_order_acquire);
    const int32_t tail = m_tail.load(std::memory_order_acquire);
    // Adding SLOTS keeps a wrapped difference positive: head 2, tail 4190 gives 4.
    return (head - tail + SLOTS) % SLOTS;
}

void RxQueue::Clear() {
    m_tail.store(m_head.load(std::memory_order_acquire), std::memory_order_release);
}
