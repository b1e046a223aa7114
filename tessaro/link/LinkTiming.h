// Every wait and pause of the machine link in one place.
#pragma once

#include <chrono>

// The spacing after each byte SendByte hands over: a CPU-bound spin of
// SEND_SPIN_OUTER x SEND_SPIN_INNER empty iterations, not a timed wait.
inline constexpr int SEND_SPIN_OUTER = 10;
inline constexpr int SEND_SPIN_INNER = 1000;

// Between closing and reopening the port.
inline constexpr std::chrono::milliseconds PORT_RESET_PAUSE{10};
// Status query: the reply is looked for once after this pause.
inline constexpr std::chrono::milliseconds STATUS_PAUSE_STARTUP{60};
inline constexpr std::chrono::milliseconds STATUS_PAUSE_BEFORE_RUN{60};
inline constexpr std::chrono::milliseconds STATUS_PAUSE_INITIALIZE{10};
// Around the bytes of the settings block.
inline constexpr std::chrono::milliseconds SETTINGS_BLOCK_PAUSE{10};
// After CMD_GO_HOME, before the acknowledgement wait.
inline constexpr std::chrono::milliseconds GO_HOME_PAUSE{5};
// Acknowledgement wait: pause before the first poll, between polls, and
// after RPL_MOVE_DONE.
inline constexpr std::chrono::milliseconds ACK_START_PAUSE{10};
inline constexpr std::chrono::milliseconds ACK_POLL_PAUSE{3};
inline constexpr std::chrono::milliseconds ACK_DONE_PAUSE{100};
// How long RunSender::Join waits for the port to let go of a run's sender.
// The receive thread lets go within a moment of an abort or a hang-up; only
// a write stuck on a line that takes no bytes holds it longer (the device
// gives such a byte up after a second).
inline constexpr std::chrono::milliseconds RUN_SENDER_JOIN_DEADLINE{3000};
