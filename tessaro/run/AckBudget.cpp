/*
 * Converts a movement's length into a number of polls: 6000 gives 400, 3000 gives 200 raised to
 * 300, and 3000 after Edge or Middle gives 600.
 */
#include "run/AckBudget.h"

#include "run/RunSettings.h"

#include <cstdlib>

std::int32_t AckPollBudget(std::int32_t n, std::int32_t setupAction) {
    // Widened before the sign is dropped, because the lowest 32-bit value has no positive
    // counterpart in 32 bits.
    const std::int64_t length = std::llabs(static_cast<std::int64_t>(n));
    if (setupAction == SETUP_EDGE || setupAction == SETUP_MIDDLE)
        return static_cast<std::int32_t>(length / ACK_UNITS_PER_POLL_POSITIONING);
    const std::int64_t polls = length / ACK_UNITS_PER_POLL;
    return static_cast<std::int32_t>(polls < ACK_MIN_POLLS ? ACK_MIN_POLLS : polls);
}
