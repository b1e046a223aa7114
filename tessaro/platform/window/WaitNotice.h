// A small notice that a long wait shows without stopping it: a line of text
// and one button (Escape presses it too). It cannot be closed otherwise. It is not modal: the
// waiting code goes on polling and lets the toolkit handle the notice's events now and then
// (YieldForUiAndInput), while the program's other windows stay disabled.
#pragma once

#include <functional>
#include <string>

class wxWindow;
class wxFrame;
class wxStaticText;

namespace platform {

class WaitNotice {
public:
    WaitNotice(wxWindow* parent, std::string title, std::string buttonText);
    ~WaitNotice();
    WaitNotice(const WaitNotice&) = delete;
    WaitNotice& operator=(const WaitNotice&) = delete;

    // Shows the notice (the first time) or changes its text.
    void Show(const std::string& text);
    // Closes the notice; a later Show opens it again.
    void Hide();
    bool IsShown() const { return m_frame != nullptr; }
    const std::string& Text() const { return m_text; }

    // The button or Escape was pressed since the notice was made.
    bool Pressed() const { return m_pressed; }
    // What the button and Escape do.
    void Press() { m_pressed = true; }

    // The toolkit's window of the notice while it is shown (for tests).
    wxFrame* Window() const { return m_frame; }

    // Test seam: called with the notice each time it is shown or its text
    // changes. Returns the previous hook.
    using Hook = std::function<void(WaitNotice&)>;
    static Hook SetHook(Hook hook);

private:
    wxWindow* m_parent;
    std::string m_title;
    std::string m_buttonText;
    std::string m_text;
    wxFrame* m_frame = nullptr;
    wxStaticText* m_label = nullptr;
    bool m_pressed = false;
};

} // namespace platform
