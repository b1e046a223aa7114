// A run taken up again after sequin N. The machine starts every transfer at
// unit 1, so the transfer first brings it to the unit the full run had
// reached: one colour change without movement for each colour change the
// full run sent before packet N + 1. Then packets N + 1 to the end follow
// exactly as the full run sends them. Sequin k is packet k of the full run
// (1-based); M is the full run's move count, and N runs 0..M (N = M leaves
// only the end packet; N = 0 is the full run itself).
#pragma once

#include "link/SettingsBlock.h"
#include "run/RunPlan.h"

#include <cstdint>
#include <vector>

struct ResumedPacket {
    // The step the window draws from, and the bytes. A colour change of the
    // preamble has kind Skip (no movement, not counted), type
    // MOVE_COLOR_CHANGE, the unit that colour change of the full run led to
    // and the speed of packet N + 1.
    PlannedPacket planned;
    bool preamble = false;
    // The packet's number in the full run; 0 for the preamble.
    std::int32_t sequin = 0;
};

struct ResumedTransfer {
    std::int32_t resumeAfter = 0;         // N
    std::int32_t sequinCount = 0;         // M of the full run
    std::int32_t colourChangesPassed = 0; // colour-change packets among 1..N
    // The unit the machine is at after packet N (1 when N = 0): the unit of
    // sequin N as the full run counts it.
    int unitAfter = 1;
    // The colour block sequin N lies in, as a run's progress counts blocks:
    // 1, and one more for each colour change after the run's first packet.
    int colourBlockAfter = 1;
    // In sending order: the preamble, then packets N + 1 .. end.
    std::vector<ResumedPacket> packets;

    std::int32_t PreambleCount() const { return colourChangesPassed; }
    // The count this transfer's settings block carries, from the count the
    // full run's block carries (the preview's count): N packets fewer, one
    // more per colour change of the preamble. For a compiled design, whose
    // first record is the origin the run only places, the full run's count
    // is its number of packets, the end packet included.
    std::int32_t SettingsBlockCount(std::int32_t fullRunCount) const {
        return fullRunCount - resumeAfter + colourChangesPassed;
    }
    // The full run's packet number reached once `sentInTransfer` packets of
    // this transfer went out (N while the preamble is going out).
    std::int32_t FullRunPacket(std::int32_t sentInTransfer) const;
    // The bytes of the packets alone, in order.
    std::vector<MovePacket> Packets() const;
};

// Builds the transfer that resumes `full` (the run as the first SEND plans
// it) after sequin `after`. False, with `out` emptied, when `full` has no end
// packet or `after` is outside 0..M.
bool BuildResumedTransfer(const RunPlan& full, std::int32_t after, ResumedTransfer& out);

// Every byte the machine receives after its RPL_READY: the settings block
// with the transfer's count, the packets, CMD_WORK_END. `values` carries the
// settings with the full run's move count, which is replaced by the
// transfer's (SettingsBlockCount).
std::vector<std::uint8_t> ResumedTransferBytes(const ResumedTransfer& transfer,
                                               SettingsBlockValues values);
