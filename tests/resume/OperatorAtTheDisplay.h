// The operator program's windows on the test's display, seen and clicked
// from outside as an operator would. The display has no window manager, so
// a window's place is its own.
#pragma once

struct _XDisplay;

class OperatorAtTheDisplay {
public:
    OperatorAtTheDisplay();
    ~OperatorAtTheDisplay();
    OperatorAtTheDisplay(const OperatorAtTheDisplay&) = delete;
    OperatorAtTheDisplay& operator=(const OperatorAtTheDisplay&) = delete;
    bool Ok() const { return m_display != nullptr; }

    struct Place {
        int x = 0, y = 0, width = 0, height = 0;
    };
    // Waits (up to 30 s) for a shown window of dialog size that has the
    // shape of `width` x `height` dialog units.
    bool WaitForDialog(int width, int height, Place& place);
    // Clicks the middle of the control at `left`, `top`, `w`, `h` (dialog
    // units) of a dialog of `width` x `height` units shown at `place`.
    void Click(const Place& place, int width, int height, int left, int top, int w, int h);

private:
    _XDisplay* m_display;
};
