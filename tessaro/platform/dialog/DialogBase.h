// Base of every modal dialog of the operator program. A derived class hands
// over its template in the constructor and keeps the familiar handler names:
// OnInitDialog, OnOK, OnCancel, DoDataExchange, and OnCommand for its buttons
// and check boxes. DoModal builds the window with its controls at their
// template places, runs OnInitDialog and the modal loop, and destroys the window.
//
// Test seam: with a modal hook installed, DoModal builds and initialises the
// dialog as usual, then hands it to the hook instead of running the modal
// loop. The hook drives it through the same handlers a click or a key
// reaches (PressButton, SetCheck, SelectComboItem, PressEscape, ...).
#pragma once

#include "platform/dialog/DataExchange.h"
#include "platform/dialog/DialogTemplate.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class wxDialog;
class wxWindow;

class DialogBase {
public:
    explicit DialogBase(DialogTemplate dialogTemplate, wxWindow* parent = nullptr);
    virtual ~DialogBase();
    DialogBase(const DialogBase&) = delete;
    DialogBase& operator=(const DialogBase&) = delete;

    // Runs the dialog and returns the result given to EndDialog (IDOK, IDCANCEL, ...),
    // or -1 when it is running already.
    int DoModal();
    // Ends the modal loop with this result; the controls stay readable until
    // the handler that called it returns.
    void EndDialog(int result);
    // true: controls -> members, false: members -> controls. False when a field
    // could not be read (its message has been shown).
    bool UpdateData(bool saveAndValidate = true);

    // ---- Handlers; derived classes override them ----
    // Exchanges the members into the controls. Returns true.
    virtual bool OnInitDialog();
    // Accept: reads the controls back and, when that worked, ends with IDOK.
    virtual void OnOK();
    // Cancel (Escape, the cancel button, closing the window): ends with IDCANCEL.
    virtual void OnCancel();
    virtual void DoDataExchange(DataExchange& dx);
    // A push button or check box was clicked (a check box has already changed
    // its state). Returns true when the dialog handled the id. The base maps
    // IDOK to OnOK and IDCANCEL to OnCancel.
    virtual bool OnCommand(int id);
    // A combo box's selection was changed by the operator.
    virtual void OnSelectionChange(int id);

    // ---- Driving the live dialog (tests, screenshots); no-ops once it has ended ----
    // Clicks a push button or check box (a check box toggles, then OnCommand).
    void PressButton(int id);
    // Clicks the check box when its state differs from `checked`.
    void SetCheck(int id, bool checked);
    bool GetCheck(int id) const;
    // Picks an item (-1: none) as the operator would, then OnSelectionChange.
    void SelectComboItem(int id, int index);
    int GetComboSelection(int id) const;
    std::vector<std::string> GetComboItems(int id) const;
    void SetEditText(int id, const std::string& text);
    // Text of an edit, button, check box, or the selected combo item.
    std::string GetControlText(int id) const;
    // A disabled control takes no clicks (PressButton, SetCheck and
    // SelectComboItem do nothing to it either).
    void EnableControl(int id, bool enable);
    bool IsControlEnabled(int id) const;
    // The text shown while the pointer rests on the control (disabled ones too).
    void SetControlToolTip(int id, const std::string& text);
    std::string GetControlToolTip(int id) const;
    // The Escape key: the cancel handler.
    void PressEscape();
    // The Enter key: presses the default button; without one it does nothing.
    void PressEnter();

    bool IsRunning() const { return m_window != nullptr && !m_ended; }
    bool HasEnded() const { return m_ended; }
    int GetResult() const { return m_result; }
    bool HasControl(int id) const;
    // A control's place in pixels in the client area (of the first control with the id).
    PixelRect GetControlRect(int id) const;
    PixelRect GetClientRect() const;
    // The window's place on the screen, its frame included (empty without a window).
    PixelRect GetScreenRect() const;

    // Keeps the window clear of `screenArea` (screen pixels) from now on: it
    // opens centred on the screen, and moves beside the area whenever it
    // would cover it (see DialogPlacement.h).
    void KeepClearOf(const PixelRect& screenArea);
    DialogBaseUnits GetBaseUnits() const { return m_units; }
    const DialogTemplate& GetTemplate() const { return m_template; }
    // The live window while DoModal runs, else nullptr.
    wxDialog* GetWindow() const { return m_window; }

    using ModalHook = std::function<void(DialogBase&)>;
    // Installs the test hook (an empty one removes it); returns the previous one.
    static ModalHook SetModalHook(ModalHook hook);

private:
    friend class DataExchange;
    friend class DialogWindow;

    wxWindow* FindControl(int id) const;
    // The id of the push button that has the keyboard focus, else IDC_STATIC.
    int FocusedButtonId() const;
    void CreateWindow();
    void DestroyWindow();
    // Centres the window on its first placement, then keeps it clear of m_keepClear.
    void PlaceWindow();
    void DispatchCommand(int id);
    void BindCombo(int id, ComboBoxControl& control);
    void UnbindCombos();

    DialogTemplate m_template;
    wxWindow* m_parent;
    wxDialog* m_window = nullptr;
    DialogBaseUnits m_units;
    std::vector<std::pair<int, wxWindow*>> m_controls;
    std::vector<ComboBoxControl*> m_boundCombos;
    bool m_ended = false;
    bool m_modalLoop = false;
    bool m_placed = false;
    PixelRect m_keepClear;
    int m_result = IDCANCEL;
};

// Installs a modal hook for one scope and restores the previous one afterwards.
class ScopedModalHook {
public:
    explicit ScopedModalHook(DialogBase::ModalHook hook);
    ~ScopedModalHook();
    ScopedModalHook(const ScopedModalHook&) = delete;
    ScopedModalHook& operator=(const ScopedModalHook&) = delete;

private:
    DialogBase::ModalHook m_previous;
};
