// The run control's events as the shop floor sees them: each one an event
// message, and the machine's state after it ("running", "waiting for the
// machine", "colour stop", "line lost", "idle"), its progress at most twice
// a second.
#pragma once

#include "record/RunRecorder.h"
#include "shop/ShopPublisher.h"

#include <chrono>

class ShopRecorder final : public RunRecorder {
public:
    static constexpr auto PROGRESS_INTERVAL = std::chrono::milliseconds(500);

    // The machine is "idle" until its first run.
    explicit ShopRecorder(ShopPublisher& publisher);

    void RunStarted(const RecordedDesign& design,
                    std::optional<std::int32_t> resumedAfter) override;
    void Stalled(std::int32_t sequin) override;
    void ColourStop(std::int32_t sequin, std::int32_t unit) override;
    void Resumed(std::int32_t sequin) override;
    void Ended(RunEnd how, std::int32_t sequin) override;
    void Progress(std::int32_t sequin, std::int32_t total,
                  std::optional<std::int64_t> secondsLeft) override;

private:
    void Show(const char* state, std::int32_t sequin);

    ShopPublisher& m_publisher;
    ShopState m_state;
    std::chrono::steady_clock::time_point m_progressAt{};
};
