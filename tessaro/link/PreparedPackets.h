// The packets of a run prepared ahead of the machine: a bounded ring that
// the thread planning the run fills and the receive thread empties, one
// packet per ready byte. One producer, one consumer; the indices only grow.
#pragma once

#include "link/MovePacket.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

class PreparedPackets {
public:
    explicit PreparedPackets(std::size_t capacity) : m_ring(capacity > 0 ? capacity : 1) {}

    // Producer: false when the ring is full.
    bool Push(const MovePacket& packet) {
        const std::uint64_t head = m_head.load(std::memory_order_relaxed);
        if (head - m_tail.load(std::memory_order_acquire) >= m_ring.size())
            return false;
        m_ring[head % m_ring.size()] = packet;
        m_head.store(head + 1, std::memory_order_seq_cst);
        return true;
    }
    std::size_t Room() const {
        return m_ring.size() - static_cast<std::size_t>(m_head.load(std::memory_order_relaxed) -
                                                        m_tail.load(std::memory_order_acquire));
    }
    // Every packet pushed so far.
    std::uint64_t Pushed() const { return m_head.load(std::memory_order_acquire); }

    // Consumer: false when no packet waits.
    bool Pop(MovePacket& packet) {
        const std::uint64_t tail = m_tail.load(std::memory_order_relaxed);
        if (tail == m_head.load(std::memory_order_seq_cst))
            return false;
        packet = m_ring[tail % m_ring.size()];
        m_tail.store(tail + 1, std::memory_order_release);
        return true;
    }

private:
    std::vector<MovePacket> m_ring;
    std::atomic<std::uint64_t> m_head{0};
    std::atomic<std::uint64_t> m_tail{0};
};
