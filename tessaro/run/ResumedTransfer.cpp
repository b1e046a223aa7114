#include "run/ResumedTransfer.h"

#include "link/MachineProtocol.h"

#include <algorithm>
#include <optional>

namespace {

// The whole plan read as a stream.
class PlanPackets final : public PlannedPackets {
public:
    explicit PlanPackets(const RunPlan& plan) : m_plan(plan) {}
    bool Next(PlannedPacket& packet) override {
        if (m_next >= m_plan.packets.size())
            return false;
        packet = m_plan.packets[m_next++];
        return true;
    }
    const DesignResult& Error() const override { return m_ok; }

private:
    const RunPlan& m_plan;
    std::size_t m_next = 0;
    DesignResult m_ok;
};

// The colour change of the preamble that stands for colour change `passed`
// of the full run.
ResumedPacket PreamblePacket(const PassStep& passed, const ResumedTransfer& outline,
                             const MovePacket& change) {
    ResumedPacket packet;
    packet.preamble = true;
    PassStep& step = packet.planned.step;
    step.kind = PassStep::Kind::Skip;
    step.colourChange = true;
    step.unit = passed.unit;
    step.unitWrapBlocked = passed.unitWrapBlocked;
    step.moveType = MOVE_COLOR_CHANGE;
    step.speed = outline.resumeSpeed;
    packet.planned.packet = change;
    packet.planned.speedAfter = outline.speedBefore;
    return packet;
}

std::optional<MovePacket> PreambleChange(const ResumedTransfer& outline) {
    return BuildMovePacket(0, 0, MOVE_COLOR_CHANGE, outline.resumeSpeed, false);
}

} // namespace

std::int32_t ResumedTransfer::FullRunPacket(std::int32_t sentInTransfer) const {
    // Preamble packets do not count as progress. With N = 40 and 2 of them, 1 sent still gives 40
    // and 5 sent give 43; the cap is the end packet, M + 1.
    const std::int32_t past = std::max<std::int32_t>(0, sentInTransfer - PreambleCount());
    return std::min(resumeAfter + past, sequinCount + 1);
}

std::vector<MovePacket> ResumedTransfer::Packets() const {
    std::vector<MovePacket> bytes;
    bytes.reserve(packets.size());
    for (const ResumedPacket& packet : packets)
        bytes.push_back(packet.planned.packet);
    return bytes;
}

bool OutlineResumedTransfer(PlannedPackets& full, std::int32_t after, ResumedTransfer& out) {
    out = ResumedTransfer{};
    // The whole run is read whatever `after` is, so that a fault of the
    // design is found before a point outside the run.
    std::int32_t taken = 0;
    bool ended = false;
    PlannedPacket packet;
    while (full.Next(packet)) {
        ++taken;
        ended = packet.step.kind == PassStep::Kind::End;
        // (`after` may be any number a caller was given: no `after + 1`.)
        if (taken - 1 == after)
            out.resumeSpeed = packet.step.speed;
        if (taken > after)
            continue;
        const PassStep& passed = packet.step;
        out.unitAfter = passed.unit;
        out.offsetX += passed.delta.dx;
        out.offsetY += passed.delta.dy;
        out.speedBefore = packet.speedAfter;
        if (passed.moveType != MOVE_COLOR_CHANGE)
            continue;
        ++out.colourChangesPassed;
        if (taken > 1)
            ++out.colourBlockAfter;
    }
    const std::int32_t count = taken - 1;
    if (!full.Error().ok || !ended || after < 0 || after > count || !PreambleChange(out)) {
        out = ResumedTransfer{};
        return false;
    }
    out.resumeAfter = after;
    out.sequinCount = count;
    return true;
}

ResumedTransfer WholeRunOutline(std::int32_t sequinCount) {
    ResumedTransfer outline;
    outline.sequinCount = sequinCount;
    return outline;
}

ResumedPackets::ResumedPackets(PlannedPackets& full, const ResumedTransfer& outline)
    : m_full(full), m_outline(outline) {}

const DesignResult& ResumedPackets::Error() const {
    return m_full.Error().ok ? m_error : m_full.Error();
}

bool ResumedPackets::Next(ResumedPacket& packet) {
    if (m_ended || !Error().ok)
        return false;
    PlannedPacket planned;
    while (m_full.Next(planned)) {
        ++m_taken;
        const bool end = planned.step.kind == PassStep::Kind::End;
        // The outline counted the run up to its end packet: a full run that
        // ends elsewhere is no longer the one the settings block counted.
        if (end != (m_taken == m_outline.sequinCount + 1)) {
            m_error = DesignResult::Fail("the design changed on disk while it was being sent");
            return false;
        }
        if (m_taken <= m_outline.resumeAfter) {
            if (planned.step.moveType != MOVE_COLOR_CHANGE)
                continue;
            packet = PreamblePacket(planned.step, m_outline, *PreambleChange(m_outline));
            return true;
        }
        packet = {planned, false, m_taken};
        m_ended = end;
        return true;
    }
    if (m_full.Error().ok)
        m_error = DesignResult::Fail("the design changed on disk while it was being sent");
    return false;
}

bool BuildResumedTransfer(const RunPlan& full, std::int32_t after, ResumedTransfer& out) {
    PlanPackets outlined(full);
    if (!OutlineResumedTransfer(outlined, after, out))
        return false;
    PlanPackets streamed(full);
    ResumedPackets packets(streamed, out);
    out.packets.reserve(static_cast<std::size_t>(out.PacketCount()));
    ResumedPacket packet;
    while (packets.Next(packet))
        out.packets.push_back(packet);
    return true;
}

std::vector<std::uint8_t> ResumedTransferBytes(const ResumedTransfer& transfer,
                                               SettingsBlockValues values) {
    // The count must be replaced before the block is built from it: 101 packets resumed after 40
    // with 2 colour changes passed gives 63, the number of packets that follow.
    values.moveCount = transfer.SettingsBlockCount(values.moveCount);
    const SettingsBlock block = BuildSettingsBlock(values);
    std::vector<std::uint8_t> bytes(block.begin(), block.end());
    bytes.reserve(bytes.size() + transfer.packets.size() * 7 + 1);
    for (const ResumedPacket& packet : transfer.packets)
        bytes.insert(bytes.end(), packet.planned.packet.begin(), packet.planned.packet.end());
    bytes.push_back(CMD_WORK_END);
    return bytes;
}
