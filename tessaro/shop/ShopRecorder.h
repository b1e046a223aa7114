// The run control's events as the shop floor sees them: each one an event
// message, and the machine's state after it ("running", "waiting for the
// machine", "colour stop", "line lost"), its progress at most twice a
// second. Between runs the machine is "frame moving" while its frame may
// move, else "connected" when it last answered ready, else "idle".
#pragma once

#include "record/RunRecorder.h"
#include "shop/ShopPublisher.h"

#include <chrono>

class ShopRecorder final : public RunRecorder {
public:
    static constexpr auto PROGRESS_INTERVAL = std::chrono::milliseconds(500);

    // The machine is "idle" until it answers ready.
    explicit ShopRecorder(ShopPublisher& publisher);

    void RunStarted(const RecordedDesign& design,
                    std::optional<std::int32_t> resumedAfter) override;
    void Stalled(std::int32_t sequin) override;
    void ColourStop(std::int32_t sequin, std::int32_t unit) override;
    void Resumed(std::int32_t sequin) override;
    void Ended(RunEnd how, std::int32_t sequin) override;
    void Progress(std::int32_t sequin, std::int32_t total,
                  std::optional<std::int64_t> secondsLeft) override;
    void MachineAnswered(bool ready) override;
    void FrameMoving(bool moving) override;

private:
    void Show(const char* state, std::int32_t sequin);
    // The state between runs, published when it changes.
    void ShowStanding();

    ShopPublisher& m_publisher;
    ShopState m_state;
    bool m_running = false;
    bool m_ready = false;
    bool m_frameMoving = false;
    std::chrono::steady_clock::time_point m_progressAt{};
};
