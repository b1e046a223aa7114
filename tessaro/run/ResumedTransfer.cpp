#include "run/ResumedTransfer.h"

#include "link/MachineProtocol.h"

#include <algorithm>
#include <optional>

std::int32_t ResumedTransfer::FullRunPacket(std::int32_t sentInTransfer) const {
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

bool BuildResumedTransfer(const RunPlan& full, std::int32_t after, ResumedTransfer& out) {
    out = ResumedTransfer{};
    if (full.packets.empty() || full.packets.back().step.kind != PassStep::Kind::End)
        return false;
    const std::int32_t count = full.SequinCount();
    if (after < 0 || after > count)
        return false;

    const PlannedPacket& resumeFrom = full.packets[static_cast<std::size_t>(after)];
    const std::optional<MovePacket> change =
        BuildMovePacket(0, 0, MOVE_COLOR_CHANGE, resumeFrom.step.speed, false);
    if (!change)
        return false;
    const RunSpeed speedBefore =
        after == 0 ? RunSpeed{} : full.packets[static_cast<std::size_t>(after) - 1].speedAfter;

    out.resumeAfter = after;
    out.sequinCount = count;
    out.packets.reserve(full.packets.size() - static_cast<std::size_t>(after));
    for (std::int32_t k = 0; k < after; ++k) {
        const PassStep& passed = full.packets[static_cast<std::size_t>(k)].step;
        out.unitAfter = passed.unit;
        if (passed.moveType != MOVE_COLOR_CHANGE)
            continue;
        ++out.colourChangesPassed;
        if (k > 0)
            ++out.colourBlockAfter;
        ResumedPacket packet;
        packet.preamble = true;
        PassStep& step = packet.planned.step;
        step.kind = PassStep::Kind::Skip;
        step.colourChange = true;
        step.unit = passed.unit;
        step.unitWrapBlocked = passed.unitWrapBlocked;
        step.moveType = MOVE_COLOR_CHANGE;
        step.speed = resumeFrom.step.speed;
        packet.planned.packet = *change;
        packet.planned.speedAfter = speedBefore;
        out.packets.push_back(packet);
    }
    for (std::size_t k = static_cast<std::size_t>(after); k < full.packets.size(); ++k)
        out.packets.push_back({full.packets[k], false, static_cast<std::int32_t>(k) + 1});
    return true;
}

std::vector<std::uint8_t> ResumedTransferBytes(const ResumedTransfer& transfer,
                                               SettingsBlockValues values) {
    values.moveCount = transfer.SettingsBlockCount(values.moveCount);
    const SettingsBlock block = BuildSettingsBlock(values);
    std::vector<std::uint8_t> bytes(block.begin(), block.end());
    bytes.reserve(bytes.size() + transfer.packets.size() * 7 + 1);
    for (const ResumedPacket& packet : transfer.packets)
        bytes.insert(bytes.end(), packet.planned.packet.begin(), packet.planned.packet.end());
    bytes.push_back(CMD_WORK_END);
    return bytes;
}
