/*
 * Plans packets into a ring of margin slots, where packet i sits in slot i modulo the ring size,
 * handing each to the sender once planned.
 */
#include "control/RunFeed.h"

RunFeed::RunFeed(int fd, RunSpeed start, const ResumedTransfer& outline, std::size_t margin)
    : m_outline(outline), m_planner(fd, true, start), m_packets(m_planner, m_outline),
      m_kept(margin > 0 ? margin : 1) {}

bool RunFeed::Fill(RunSender& sender, std::int64_t firstUndrawn) {
    const auto margin = static_cast<std::int64_t>(m_kept.size());
    // Undrawn packets are never overwritten: with 4 slots and firstUndrawn 3, planning stops at
    // packet 7, which would reuse slot 3.
    while (!m_ended && m_planned - firstUndrawn < margin && sender.Room() > 0) {
        ResumedPacket& slot = m_kept[static_cast<std::size_t>(m_planned) % m_kept.size()];
        if (!m_packets.Next(slot))
            return false;
        sender.Prepare(slot.planned.packet);
        ++m_planned;
        m_ended = slot.planned.step.kind == PassStep::Kind::End;
    }
    return true;
}
