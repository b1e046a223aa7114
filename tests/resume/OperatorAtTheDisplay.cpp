/*
 * Finds a dialog on the X display by the proportions of its window and clicks into it with
 * synthetic mouse input. WaitForDialog fills a Place in pixels, which Click needs to turn dialog
 * units into screen positions. Both use the connection opened by the constructor, so Ok() has to
 * be true before either is called.
 */
#include "OperatorAtTheDisplay.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <thread>

using namespace std::chrono_literals;

namespace {

// A dialog unit is about 2 pixels across and 2.15 down; the shape of a
// window is matched within this.
constexpr double SHAPE_LOW = 0.95;
constexpr double SHAPE_HIGH = 1.2;
// Dialogs are smaller than this; the main window fills the screen.
constexpr int DIALOG_MAX_WIDTH = 600;
constexpr int DIALOG_MIN_SIZE = 100;

} // namespace

OperatorAtTheDisplay::OperatorAtTheDisplay() : m_display(::XOpenDisplay(nullptr)) {}

OperatorAtTheDisplay::~OperatorAtTheDisplay() {
    if (m_display != nullptr)
        ::XCloseDisplay(m_display);
}

bool OperatorAtTheDisplay::WaitForDialog(int width, int height, Place& place) {
    for (const auto until = std::chrono::steady_clock::now() + 30s;
         std::chrono::steady_clock::now() < until; std::this_thread::sleep_for(50ms)) {
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (::XQueryTree(m_display, DefaultRootWindow(m_display), &root, &parent, &children,
                         &count) == 0)
            continue;
        bool found = false;
        for (unsigned i = 0; i < count && !found; ++i) {
            XWindowAttributes a{};
            if (::XGetWindowAttributes(m_display, children[i], &a) == 0 ||
                a.map_state != IsViewable || a.width < DIALOG_MIN_SIZE ||
                a.height < DIALOG_MIN_SIZE || a.width > DIALOG_MAX_WIDTH)
                continue;
            // Height scale over width scale, so the size of a dialog unit cancels out: 200 x 100
            // units shown as 400 x 215 pixels give 2.15 / 2 = 1.075, which is accepted.
            const double shape =
                (static_cast<double>(a.height) / height) / (static_cast<double>(a.width) / width);
            if (shape > SHAPE_LOW && shape < SHAPE_HIGH) {
                place = {a.x, a.y, a.width, a.height};
                found = true;
            }
        }
        if (children != nullptr)
            ::XFree(children);
        if (found)
            return true;
    }
    return false;
}

void OperatorAtTheDisplay::Click(const Place& place, int width, int height, int left, int top,
                                 int w, int h) {
    // Doubling both terms keeps the half unit of the middle, and dividing last keeps the
    // precision: left 10 and w 25 of 200 units across 400 pixels give 45 * 400 / 400 = 45 pixels
    // from the window's edge.
    const int x = place.x + (2 * left + w) * place.width / (2 * width);
    const int y = place.y + (2 * top + h) * place.height / (2 * height);
    ::XTestFakeMotionEvent(m_display, -1, x, y, 0);
    ::XSync(m_display, False);
    std::this_thread::sleep_for(50ms);
    ::XTestFakeButtonEvent(m_display, 1, True, 0);
    ::XSync(m_display, False);
    std::this_thread::sleep_for(30ms);
    ::XTestFakeButtonEvent(m_display, 1, False, 0);
    ::XSync(m_display, False);
}
