/*
 * Maps a reply byte to a machine state and a state to its display text; no reply yields LineLost
 * or FrameMoving.
 */
#include "control/RunWindow.h"

#include "link/MachineProtocol.h"

const char* MachineStateText(MachineState state) {
    switch (state) {
    case MachineState::Connected:
        return "Machine: connected";
    case MachineState::OtherProgram:
        return "Machine: other program";
    case MachineState::LineLost:
        return "Machine: line lost";
    case MachineState::FrameMoving:
        return "Machine: frame may be moving";
    case MachineState::NotConnected:
        // Shares the return below with values outside the enumerators.
        break;
    }
    return "Machine: not connected";
}

MachineState MachineStateFromReply(std::uint8_t reply) {
    if (reply == RPL_READY)
        return MachineState::Connected;
    if (reply == RPL_PROGRAM_MISMATCH)
        return MachineState::OtherProgram;
    // Any other byte lands here, so a new reply code needs its own test above.
    return MachineState::NotConnected;
}
