// The user-interface thread's half of a run's packets: it plans them as the
// run goes, hands each to the run's sender well ahead of the machine, and
// keeps it until it has been drawn. Neither half holds more than a margin
// of packets, whatever the design.
#pragma once

#include "design/DesignResult.h"
#include "link/RunSender.h"
#include "run/ResumedTransfer.h"
#include "run/RunPlan.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class RunFeed {
public:
    // The transfer `outline` describes (WholeRunOutline for a run from the
    // start) over the open design; the full run's speed control starts from
    // `start`.
    RunFeed(int fd, RunSpeed start, const ResumedTransfer& outline,
            std::size_t margin = RUN_PACKET_MARGIN);
    RunFeed(const RunFeed&) = delete;
    RunFeed& operator=(const RunFeed&) = delete;

    // Plans into `sender` while it has room and fewer than the margin wait
    // to be drawn (every packet before `firstUndrawn` is drawn). False on a
    // fault of the design (Error()).
    bool Fill(RunSender& sender, std::int64_t firstUndrawn);
    // Packet `index` (0-based) of the transfer, planned and not before the
    // `firstUndrawn` of the last Fill.
    const ResumedPacket& At(std::int64_t index) const {
        return m_kept[static_cast<std::size_t>(index) % m_kept.size()];
    }
    std::int64_t Planned() const { return m_planned; }
    const DesignResult& Error() const { return m_packets.Error(); }

private:
    const ResumedTransfer m_outline;
    RunPlanner m_planner;
    ResumedPackets m_packets;
    std::vector<ResumedPacket> m_kept;
    std::int64_t m_planned = 0;
    bool m_ended = false;
};
