// The receive queue: a single-producer, single-consumer ring of received
// bytes. The receive thread pushes; one thread at a time pops and clears (the
// user-interface thread, or the receive thread itself when it hands the held
// bytes to a newly installed responder); no lock is taken. One slot always
// stays empty, so the ring of 4192 slots holds at most 4191 bytes. Consumers
// poll it, so a push wakes nobody.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

class RxQueue {
public:
    static constexpr int32_t SLOTS = 4192;
    static constexpr int32_t CAPACITY = SLOTS - 1;

    RxQueue();

    // Producer side. False, and nothing stored, when CAPACITY bytes are held.
    bool Push(uint8_t b);
    // Consumer side. False when empty; `b` is then left as it was.
    bool Pop(uint8_t& b);
    int32_t Count() const;
    // Consumer side: discards every byte held by moving the tail up to the
    // head, so a push running at the same moment is never lost half-way.
    void Clear();

    int32_t Head() const { return m_head.load(std::memory_order_acquire); }
    int32_t Tail() const { return m_tail.load(std::memory_order_acquire); }

private:
    std::array<uint8_t, SLOTS> m_buffer;
    std::atomic<int32_t> m_head;
    std::atomic<int32_t> m_tail;
};
