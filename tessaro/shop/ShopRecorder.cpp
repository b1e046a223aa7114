/*
 * Turns the run control's calls into publisher messages. It keeps one ShopState, changes it call
 * by call and hands it over whole, so design and total carry over from one message to the next.
 * During a run the calls name the state themselves; between runs ShowStanding derives it from the
 * ready and frame flags, which are kept up to date during a run too.
 */
#include "shop/ShopRecorder.h"

ShopRecorder::ShopRecorder(ShopPublisher& publisher) : m_publisher(publisher) {
    Show("idle", 0);
}

void ShopRecorder::Show(const char* state, std::int32_t sequin) {
    m_state.state = state;
    m_state.sequin = sequin;
    m_publisher.PublishState(m_state);
}

void ShopRecorder::RunStarted(const RecordedDesign& design,
                              std::optional<std::int32_t> resumedAfter) {
    // The machine answered ready to be sent the run.
    m_running = true;
    m_ready = true;
    m_frameMoving = false;
    // Starts afresh so that no time left or count of an earlier run shows. A run resumed after
    // sequin 120 is announced as "resumed" at 120, a new one as "run started" at 0.
    m_state = ShopState{};
    m_state.design = design.name;
    m_state.total = design.sequins;
    const std::int32_t from = resumedAfter.value_or(0);
    m_publisher.PublishEvent(resumedAfter ? "resumed" : "run started", design.name, from);
    Show("running", from);
}

void ShopRecorder::Stalled(std::int32_t sequin) {
    m_publisher.PublishEvent("stall", m_state.design, sequin);
    Show("waiting for the machine", sequin);
}

void ShopRecorder::ColourStop(std::int32_t sequin, std::int32_t unit) {
    (void)unit;
    m_publisher.PublishEvent("colour stop", m_state.design, sequin);
    Show("colour stop", sequin);
}

void ShopRecorder::Resumed(std::int32_t sequin) {
    Show("running", sequin);
}

void ShopRecorder::Ended(RunEnd how, std::int32_t sequin) {
    m_publisher.PublishEvent(RunEndName(how), m_state.design, sequin);
    // Cleared before either way out, so a standing machine shows no time left.
    m_state.secondsLeft.reset();
    m_running = false;
    m_state.sequin = sequin;
    if (how == RunEnd::LineLost) {
        // Until the machine answers again.
        m_ready = false;
        // Shown directly, because ShowStanding would replace it with "idle" or "frame moving" at
        // once.
        Show("line lost", sequin);
        return;
    }
    ShowStanding();
}

void ShopRecorder::MachineAnswered(bool ready) {
    m_ready = ready;
    if (ready)
        m_frameMoving = false;
    if (!m_running)
        ShowStanding();
}

void ShopRecorder::FrameMoving(bool moving) {
    m_frameMoving = moving;
    if (!m_running)
        ShowStanding();
}

void ShopRecorder::ShowStanding() {
    const char* state = m_frameMoving ? "frame moving" : m_ready ? "connected" : "idle";
    // Compares the text, not the pointers, since m_state.state is a std::string.
    if (m_state.state != state)
        Show(state, m_state.sequin);
}

void ShopRecorder::Progress(std::int32_t sequin, std::int32_t total,
                            std::optional<std::int64_t> secondsLeft) {
    const auto now = std::chrono::steady_clock::now();
    // Calls that come too soon are dropped, not kept for later; the next one after the interval
    // brings the newer numbers.
    if (now - m_progressAt < PROGRESS_INTERVAL)
        return;
    m_progressAt = now;
    m_state.total = total;
    m_state.secondsLeft = secondsLeft;
    // Keeps the current state's name, so progress during a colour stop does not turn it into
    // "running".
    Show(m_state.state.empty() ? "running" : m_state.state.c_str(), sequin);
}
