// How many times the acknowledgement wait polls for the end of a frame
// movement: a budget that grows with the movement's length.
#pragma once

#include <cstdint>

// The short rule of the positioning move after Edge or Middle.
inline constexpr std::int32_t ACK_UNITS_PER_POLL_POSITIONING = 5;
// Every other movement: a longer stretch per poll, but never fewer than the floor.
inline constexpr std::int32_t ACK_UNITS_PER_POLL = 15;
inline constexpr std::int32_t ACK_MIN_POLLS = 300;
// The wait after the move to the machine's reference position counts as a
// movement of this length.
inline constexpr std::int32_t GO_HOME_ACK_LENGTH = 5000;

// Polls for a movement of length n (0.01 mm, sign ignored) while the set-up
// action is `setupAction`: |n| / 5 for Edge and Middle, otherwise |n| / 15
// raised to 300.
std::int32_t AckPollBudget(std::int32_t n, std::int32_t setupAction);
