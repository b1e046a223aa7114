/*
 * Presents the canvas at once, then lets waiting interface and input events run. Full and partial
 * refreshes both set g_lastRefresh, so either one delays the next throttled refresh. Event
 * handlers can run inside these calls, so the caller's data must be consistent beforehand.
 */
#include "platform/window/UiRefresh.h"

#include "platform/window/CanvasWindow.h"

#include <wx/app.h>
#include <wx/evtloop.h>

namespace platform {

namespace {
std::chrono::steady_clock::time_point g_lastRefresh{};
}

void YieldForUiAndInput() {
    // Without an active event loop nothing is handled. Other categories, such as timers, are not
    // asked for here.
    if (wxEventLoopBase* loop = wxEventLoopBase::GetActive())
        loop->YieldFor(wxEVT_CATEGORY_UI | wxEVT_CATEGORY_USER_INPUT);
}

void RefreshNow(CanvasWindow& window) {
    // The time is taken before painting: if a refresh takes 10 ms, the next is due 6 ms after it
    // ends.
    g_lastRefresh = std::chrono::steady_clock::now();
    window.Present();
    window.Update();
    YieldForUiAndInput();
}

void RefreshAreaNow(CanvasWindow& window, int x, int y, int width, int height) {
    g_lastRefresh = std::chrono::steady_clock::now();
    window.PresentArea(x, y, width, height);
    window.Update();
    YieldForUiAndInput();
}

bool RefreshDue() {
    return std::chrono::steady_clock::now() - g_lastRefresh >= REFRESH_INTERVAL;
}

void RefreshThrottled(CanvasWindow& window) {
    if (RefreshDue())
        RefreshNow(window);
}

} // namespace platform
