/*
 * Stands in for the operator and the screen while the run control is tested. Each dialog call is
 * recorded first and then takes the oldest queued action of its kind, which acts by changing run
 * settings or whatever else it captured. The caller reads the outcome from those shared globals,
 * so script a dialog before the run reaches it.
 */
#include "TestRunWindow.h"

#include "run/RunSettings.h"

#include <algorithm>

namespace controltest {

namespace {

// The size of a laptop's view under the tool and status bars.
constexpr int IMAGE_WIDTH = 1366;
constexpr int IMAGE_HEIGHT = 660;

class TestNotice : public RunWaitNotice {
public:
    // Keeps a reference, so the window must outlive the notice.
    TestNotice(TestRunWindow& window) : m_window(window) {}
    void Show(const std::string& text) override {
        m_window.notices.push_back(text);
        if (m_window.abortOnNotice)
            m_pressed = true;
    }
    bool Pressed() const override { return m_pressed; }

private:
    TestRunWindow& m_window;
    bool m_pressed = false;
};

} // namespace

TestRunWindow::TestRunWindow(CMachinePort& port)
    : m_port(port), m_image(IMAGE_WIDTH, IMAGE_HEIGHT, platform::RGB_BLACK) {}

TestRunWindow& TestRunWindow::On(Dialog kind, std::function<void()> action) {
    m_queues[static_cast<int>(kind)].push_back(std::move(action));
    return *this;
}

TestRunWindow& TestRunWindow::Setup(std::int32_t action) {
    // The setting is written when the dialog is shown, not when it is queued.
    return On(Dialog::Setup, [action] { g_setupAction = action; });
}

int TestRunWindow::Count(Dialog kind) const {
    return static_cast<int>(std::count(shown.begin(), shown.end(), kind));
}

void TestRunWindow::Answer(Dialog kind) {
    shown.push_back(kind);
    auto& queue = m_queues[static_cast<int>(kind)];
    if (queue.empty()) {
        // The callers return these globals straight after this, so without a write here an
        // unscripted dialog would repeat the previous answer.
        if (kind == Dialog::Setup)
            g_setupAction = SETUP_EXIT;
        if (kind == Dialog::WorkEnd)
            g_stopChoice = STOP_END;
        return;
    }
    // Taken off the queue before it runs, so an action may queue another answer or open the same
    // dialog again without being run twice.
    const std::function<void()> action = std::move(queue.front());
    queue.pop_front();
    action();
}

MarkBounds TestRunWindow::DrawSequin(const SequinMark& mark) {
    return DrawSequinMark(m_image, mark, g_monitorType, IMAGE_WIDTH);
}

StopChoice TestRunWindow::ShowCommErrorDialog(const CommErrorReport& report) {
    shown.push_back(Dialog::CommError);
    commErrorTexts.push_back(std::to_string(report.code) + "|" + report.line1 + "|" + report.line2);
    auto& queue = m_queues[static_cast<int>(Dialog::CommError)];
    if (!queue.empty()) {
        const std::function<void()> action = std::move(queue.front());
        queue.pop_front();
        action();
    }
    // A queued action can have side effects but cannot change this answer.
    return StopChoice::End;
}

std::optional<std::string> TestRunWindow::ChooseDesignFile(const char* filter) {
    ++filesChosen;
    filters.emplace_back(filter);
    if (chosenFile.empty())
        return std::nullopt;
    return chosenFile;
}

void TestRunWindow::ShowOperatorMessage(const std::string& text, OperatorMessageKind) {
    messages.push_back(text);
    // Runs after the text is stored, so the callback finds it last in `messages`.
    if (onMessage)
        onMessage(text);
}

std::unique_ptr<RunWaitNotice> TestRunWindow::OpenWaitNotice(const std::string&) {
    return std::make_unique<TestNotice>(*this);
}

void TestRunWindow::ReopenMachinePort() {
    ++portOpens;
    m_port.ReopenMachinePort();
}

} // namespace controltest
