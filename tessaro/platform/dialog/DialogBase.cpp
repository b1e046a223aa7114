/*
 * Builds a modal dialog from a template, runs it and takes it down again. DoModal creates the
 * window and its controls, lets OnInitDialog copy the members into them, places the window and
 * hands over to the toolkit's modal loop or to an installed hook. Clicks, keys and simulated
 * presses end in OnCommand or OnCancel, and EndDialog records the result that DoModal returns. The
 * window, the control list and the combo bindings last only for that call, so lookups outside it
 * come back empty.
 */
#include "platform/dialog/DialogBase.h"

#include "platform/dialog/DialogPlacement.h"
#include "platform/dialog/DialogStyle.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dcclient.h>
#include <wx/dialog.h>
#include <wx/display.h>
#include <wx/frame.h>
#include <wx/settings.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <utility>

namespace {

// Width of the modal frame drawn around the client area of a dialog without title bar.
constexpr int DIALOG_FRAME_PX = 3;

// One hook serves all dialogs of the process and is made on first use. While it is empty, DoModal
// runs the toolkit's own loop.
DialogBase::ModalHook& CurrentModalHook() {
    static DialogBase::ModalHook hook;
    return hook;
}

long TextAlignment(unsigned flags) {
    if (flags & STYLE_CENTRED) {
        return wxALIGN_CENTRE_HORIZONTAL;
    }
    if (flags & STYLE_RIGHT_ALIGNED) {
        return wxALIGN_RIGHT;
    }
    return wxALIGN_LEFT;
}

long EditStyle(unsigned flags) {
    long style = 0;
    if (flags & STYLE_CENTRED) {
        style |= wxTE_CENTRE;
    } else if (flags & STYLE_RIGHT_ALIGNED) {
        style |= wxTE_RIGHT;
    }
    if (flags & STYLE_READ_ONLY) {
        style |= wxTE_READONLY;
    }
    if (flags & STYLE_MULTI_LINE) {
        style |= wxTE_MULTILINE | wxTE_WORDWRAP;
    }
    if (!(flags & STYLE_BORDERED)) {
        style |= wxBORDER_NONE;
    }
    return style;
}

// A fixed text wider than its place is drawn up to two points smaller rather
// than cut; what still does not fit ends in an ellipsis.
wxFont FitTextFont(const wxWindow& window, const wxString& text, int width, const wxFont& font) {
    constexpr int MAX_SHRINK_POINTS = 2;
    wxFont fitted = font;
    // Tries the full size first, then one and two points less: a 10-point font is measured at 10,
    // 9 and 8. The first size that fits ends the loop; when none does, the smallest remains and
    // the control shortens the text.
    for (int shrink = 0; shrink <= MAX_SHRINK_POINTS; ++shrink) {
        fitted = font;
        fitted.SetPointSize(font.GetPointSize() - shrink);
        int textWidth = 0;
        int textHeight = 0;
        window.GetTextExtent(text, &textWidth, &textHeight, nullptr, nullptr, &fitted);
        if (textWidth <= width) {
            break;
        }
    }
    return fitted;
}

} // namespace

// The toolkit window behind a DialogBase: draws the modal frame and the
// borders of bordered static texts, and routes keys and closing to the dialog.
class DialogWindow : public wxDialog {
public:
    DialogWindow(DialogBase& owner, wxWindow* parent, const wxString& caption, long style)
        : wxDialog(parent, wxID_ANY, caption, wxDefaultPosition, wxDefaultSize, style),
          m_owner(owner) {
        Bind(wxEVT_PAINT, &DialogWindow::OnPaint, this);
        Bind(wxEVT_CHAR_HOOK, &DialogWindow::OnCharHook, this);
        Bind(wxEVT_CLOSE_WINDOW, &DialogWindow::OnClose, this);
        // The members reach the controls in OnInitDialog, before the window shows.
        Bind(wxEVT_INIT_DIALOG, [](wxInitDialogEvent&) {});
    }

    // Offset of the template's top-left corner inside the client area: the frame width on both
    // axes, or zero with a title bar. GetControlRect and GetClientRect take it off again.
    wxPoint origin;
    std::vector<std::pair<wxRect, bool>> framedTexts; // place, sunken

private:
    void OnPaint(wxPaintEvent&) {
        wxPaintDC dc(this);
        const wxColour light = wxSystemSettings::GetColour(wxSYS_COLOUR_3DHIGHLIGHT);
        const wxColour shadow = wxSystemSettings::GetColour(wxSYS_COLOUR_3DSHADOW);
        const wxColour dark = wxSystemSettings::GetColour(wxSYS_COLOUR_3DDKSHADOW);
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        if (!m_owner.m_template.titleBar) {
            const wxSize size = GetClientSize();
            dc.SetPen(wxPen(dark));
            dc.DrawRectangle(0, 0, size.x, size.y);
            dc.SetPen(wxPen(shadow));
            dc.DrawRectangle(1, 1, size.x - 2, size.y - 2);
        }
        for (const auto& [rect, sunken] : framedTexts) {
            dc.SetPen(wxPen(sunken ? shadow : dark));
            dc.DrawRectangle(rect);
            if (sunken) {
                dc.SetPen(wxPen(light));
                dc.DrawLine(rect.GetLeft() + 1, rect.GetBottom(), rect.GetRight(),
                            rect.GetBottom());
                dc.DrawLine(rect.GetRight(), rect.GetTop() + 1, rect.GetRight(), rect.GetBottom());
            }
        }
    }

    // The char hook sees a key before the focused control does. Returning without Skip uses the
    // key up; other keys must be skipped, or nothing could be typed.
    void OnCharHook(wxKeyEvent& event) {
        switch (event.GetKeyCode()) {
        case WXK_ESCAPE:
            m_owner.PressEscape();
            return;
        case WXK_RETURN:
        case WXK_NUMPAD_ENTER:
            // Enter on a focused push button clicks that button, as the
            // platform does; elsewhere it presses the default button.
            if (const int focused = m_owner.FocusedButtonId(); focused != IDC_STATIC) {
                m_owner.PressButton(focused);
            } else {
                m_owner.PressEnter();
            }
            return;
        default:
            event.Skip();
        }
    }

    // Closing counts as Escape. The veto keeps the toolkit from dealing with the window itself,
    // because DoModal still needs it and DestroyWindow is what deletes it.
    void OnClose(wxCloseEvent& event) {
        if (event.CanVeto()) {
            event.Veto();
        }
        m_owner.PressEscape();
    }

    DialogBase& m_owner;
};

DialogBase::DialogBase(DialogTemplate dialogTemplate, wxWindow* parent)
    : m_template(std::move(dialogTemplate)), m_parent(parent) {}

DialogBase::~DialogBase() {
    // The derived members (the bound combo handles among them) are gone by
    // now, so only the window itself is released here.
    m_boundCombos.clear();
    // With the list emptied first, UnbindCombos inside this call has no handle left to write to.
    DestroyWindow();
}

DialogBase::ModalHook DialogBase::SetModalHook(ModalHook hook) {
    return std::exchange(CurrentModalHook(), std::move(hook));
}

// Returns what EndDialog recorded, or IDCANCEL when the loop or hook comes back without EndDialog
// having been called. The call made on a running dialog gives -1 and leaves the first run alone.
int DialogBase::DoModal() {
    // A dialog that is already running is not run a second time.
    if (m_window != nullptr) {
        return -1;
    }
    CreateWindow();
    m_ended = false;
    m_placed = false;
    m_result = IDCANCEL;
    // The controls exist by now but nothing shows yet. If EndDialog is called in here, the loop
    // below is skipped; the return value is not looked at. A KeepClearOf made in here is only
    // stored and takes effect in PlaceWindow.
    OnInitDialog();
    PlaceWindow();
    if (!m_ended) {
        if (const ModalHook& hook = CurrentModalHook()) {
            ModalHook running = hook; // the hook may replace itself
            running(*this);
        } else {
            // Tells EndDialog that there is a toolkit loop to stop; under a hook there is none,
            // and EndModal must not be called.
            m_modalLoop = true;
            m_window->ShowModal();
            m_modalLoop = false;
        }
    }
    const int result = m_result;
    DestroyWindow();
    return result;
}

// The first call decides, and later ones are ignored until the next DoModal. The window stays
// until DoModal destroys it, so a handler can still read controls afterwards.
void DialogBase::EndDialog(int result) {
    if (m_window == nullptr || m_ended) {
        return;
    }
    m_result = result;
    m_ended = true;
    if (m_modalLoop && m_window->IsModal()) {
        m_window->EndModal(result);
    }
}

// False means either that there is no window or that a field could not be read. After a failed
// save, members exchanged before the bad field may already hold new values.
bool DialogBase::UpdateData(bool saveAndValidate) {
    if (m_window == nullptr) {
        return false;
    }
    DataExchange dx(*this, saveAndValidate);
    DoDataExchange(dx);
    return !dx.Failed();
}

bool DialogBase::OnInitDialog() {
    UpdateData(false);
    return true;
}

void DialogBase::OnOK() {
    if (UpdateData(true)) {
        EndDialog(IDOK);
    }
}

void DialogBase::OnCancel() {
    EndDialog(IDCANCEL);
}

void DialogBase::DoDataExchange(DataExchange&) {}

bool DialogBase::OnCommand(int id) {
    if (id == IDOK) {
        OnOK();
        return true;
    }
    if (id == IDCANCEL) {
        OnCancel();
        return true;
    }
    return false;
}

void DialogBase::OnSelectionChange(int) {}

void DialogBase::CreateWindow() {
    const long style = m_template.titleBar ? (wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX)
                                           : (wxBORDER_NONE | wxFRAME_NO_TASKBAR);
    auto* window = new DialogWindow(*this, m_parent, wxString::FromUTF8(m_template.caption), style);
    m_window = window;
    ApplyCompactDialogStyle(window);

    // The metric font measures the dialog units, while the text font is what the controls show.
    // Mixing them up could change the size of the whole layout.
    const wxFont metricFont = MakeDialogMetricFont(m_template.fontFace, m_template.fontPoints);
    const wxFont font = MakeDialogTextFont(m_template.fontFace, m_template.fontPoints);
    window->SetFont(font);
    int alphabetWidth = 0;
    int lineHeight = 0;
    window->GetTextExtent("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", &alphabetWidth,
                          &lineHeight, nullptr, nullptr, &metricFont);
    if (alphabetWidth > 0 && lineHeight > 0) {
        m_units.charWidth = AverageCharWidthFromAlphabet(alphabetWidth);
        m_units.charHeight = lineHeight;
    }

    // The client area grows by the frame on both sides and each control moves in by it once. With
    // the 3-pixel frame, a 200-pixel template width gives 206 and a control at x = 10 lands at 13.
    const int frame = m_template.titleBar ? 0 : DIALOG_FRAME_PX;
    window->origin = wxPoint(frame, frame);
    window->SetClientSize(DialogUnitsToPixelsX(m_template.width, m_units) + 2 * frame,
                          DialogUnitsToPixelsY(m_template.height, m_units) + 2 * frame);

    wxWindow* defaultButton = nullptr;
    for (const ControlTemplate& control : m_template.controls) {
        const PixelRect px = DialogRectToPixels(control.place, m_units);
        const wxPoint pos(px.x + frame, px.y + frame);
        const wxSize size(px.width, px.height);
        const wxString text = wxString::FromUTF8(control.text);
        wxWindow* created = nullptr;
        wxFont controlFont = font;
        switch (control.kind) {
        case ControlKind::Text: {
            const bool framed = (control.flags & (STYLE_BORDERED | STYLE_SUNKEN)) != 0;
            // A framed text sits inside the frame the dialog paints around it.
            const wxPoint textPos = framed ? pos + wxPoint(1, 1) : pos;
            const wxSize textSize = framed ? size - wxSize(2, 2) : size;
            created = new wxStaticText(window, wxID_ANY, text, textPos, textSize,
                                       TextAlignment(control.flags) | wxST_NO_AUTORESIZE |
                                           wxST_ELLIPSIZE_END);
            controlFont = FitTextFont(*window, text, textSize.x, font);
            if (framed) {
                window->framedTexts.emplace_back(wxRect(pos, size),
                                                 (control.flags & STYLE_SUNKEN) != 0);
            }
            break;
        }
        case ControlKind::GroupBox:
            created = new wxStaticBox(window, wxID_ANY, text, pos, size);
            break;
        case ControlKind::Edit: {
            auto* edit =
                new wxTextCtrl(window, wxID_ANY, wxString(), pos, size, EditStyle(control.flags));
            // A read-only box without a border reads as part of the dialog's text.
            if ((control.flags & STYLE_READ_ONLY) && !(control.flags & STYLE_BORDERED)) {
                edit->SetBackgroundColour(window->GetBackgroundColour());
            }
            created = edit;
            break;
        }
        case ControlKind::CheckBox: {
            auto* box = new wxCheckBox(window, wxID_ANY, text, pos, size);
            const int id = control.id;
            box->Bind(wxEVT_CHECKBOX, [this, id](wxCommandEvent&) { DispatchCommand(id); });
            created = box;
            break;
        }
        case ControlKind::Button: {
            auto* button = new wxButton(window, wxID_ANY, text, pos, size);
            const int id = control.id;
            button->Bind(wxEVT_BUTTON, [this, id](wxCommandEvent&) { DispatchCommand(id); });
            if (control.flags & STYLE_DEFAULT) {
                defaultButton = button;
            }
            created = button;
            break;
        }
        case ControlKind::ComboBox: {
            // Trailing blanks of an item are invisible in the list but would
            // make the toolkit shorten the shown text; the items keep them.
            wxArrayString items;
            for (const std::string& item : control.items) {
                items.Add(wxString::FromUTF8(item).Strip(wxString::trailing));
            }
            // The template height is the opened list; the closed box is one line high.
            auto* choice = new wxChoice(window, wxID_ANY, pos, wxDefaultSize, items);
            const int lineBox = DialogUnitsToPixelsY(12, m_units);
            choice->SetSize(pos.x, pos.y, size.x, std::min(lineBox, size.y));
            const int id = control.id;
            choice->Bind(wxEVT_CHOICE, [this, id](wxCommandEvent&) {
                if (IsRunning()) {
                    OnSelectionChange(id);
                }
            });
            created = choice;
            break;
        }
        }
        created->SetFont(controlFont);
        m_controls.emplace_back(control.id, created);
    }
    if (defaultButton != nullptr) {
        static_cast<wxButton*>(defaultButton)->SetDefault();
        defaultButton->SetFocus();
    }
}

// The order matters: bound handles point at the choice controls and the list at the other children
// too, so both are cleared before the delete destroys them. m_window is emptied first, so code run
// during the deletion finds no window.
void DialogBase::DestroyWindow() {
    UnbindCombos();
    m_controls.clear();
    if (m_window != nullptr) {
        wxDialog* window = std::exchange(m_window, nullptr);
        window->Hide();
        delete window;
    }
}

// IDC_STATIC never matches, because it does not identify one control. For a repeated id the first
// control in template order is found.
wxWindow* DialogBase::FindControl(int id) const {
    if (id == IDC_STATIC) {
        return nullptr;
    }
    for (const auto& [controlId, window] : m_controls) {
        if (controlId == id) {
            return window;
        }
    }
    return nullptr;
}

// IDC_STATIC stands for no button: the focus is on another kind of control, in another window, or
// on a button that carries that id itself.
int DialogBase::FocusedButtonId() const {
    const wxWindow* focus = wxWindow::FindFocus();
    if (focus == nullptr || dynamic_cast<const wxButton*>(focus) == nullptr) {
        return IDC_STATIC;
    }
    for (const auto& [controlId, window] : m_controls) {
        if (window == focus) {
            return controlId;
        }
    }
    return IDC_STATIC;
}

bool DialogBase::HasControl(int id) const {
    return FindControl(id) != nullptr;
}

// An id without a combo box leaves the handle as it was. The handle borrows pointers to the
// control and to the template's item list, so the template's controls must stay put while it is
// bound.
void DialogBase::BindCombo(int id, ComboBoxControl& control) {
    auto* choice = dynamic_cast<wxChoice*>(FindControl(id));
    if (choice == nullptr) {
        return;
    }
    control.m_choice = choice;
    control.m_items = &m_template.Find(id)->items;
    if (std::find(m_boundCombos.begin(), m_boundCombos.end(), &control) == m_boundCombos.end()) {
        m_boundCombos.push_back(&control);
    }
}

// The handles can outlive the window. Clearing their pointers makes them report unbound instead of
// reaching into deleted controls.
void DialogBase::UnbindCombos() {
    for (ComboBoxControl* control : m_boundCombos) {
        control->m_choice = nullptr;
        control->m_items = nullptr;
    }
    m_boundCombos.clear();
}

// Toolkit clicks and PressButton both come through here, so neither reaches OnCommand unless
// IsRunning holds.
void DialogBase::DispatchCommand(int id) {
    if (IsRunning()) {
        OnCommand(id);
    }
}

void DialogBase::EnableControl(int id, bool enable) {
    if (wxWindow* control = FindControl(id)) {
        control->Enable(enable);
    }
}

// IsThisEnabled looks at the control's own state, so a control still counts as enabled while its
// window is disabled, for instance behind another modal window. An unknown id counts as disabled,
// which also stops PressButton and SelectComboItem.
bool DialogBase::IsControlEnabled(int id) const {
    const wxWindow* control = FindControl(id);
    return control != nullptr && control->IsThisEnabled();
}

void DialogBase::SetControlToolTip(int id, const std::string& text) {
    if (wxWindow* control = FindControl(id)) {
        control->SetToolTip(wxString::FromUTF8(text));
    }
}

std::string DialogBase::GetControlToolTip(int id) const {
    const wxWindow* control = FindControl(id);
    return control != nullptr ? control->GetToolTipText().utf8_string() : std::string();
}

void DialogBase::PressButton(int id) {
    if (!IsRunning() || !IsControlEnabled(id)) {
        return;
    }
    wxWindow* control = FindControl(id);
    if (auto* box = dynamic_cast<wxCheckBox*>(control)) {
        // Setting the value from code sends no toolkit event, so the command is dispatched by
        // hand, after the box has flipped. OnCommand therefore sees the new state, as with a real
        // click.
        box->SetValue(!box->GetValue());
        DispatchCommand(id);
    } else if (dynamic_cast<wxButton*>(control) != nullptr) {
        DispatchCommand(id);
    }
}

void DialogBase::SetCheck(int id, bool checked) {
    if (GetCheck(id) != checked) {
        PressButton(id);
    }
}

bool DialogBase::GetCheck(int id) const {
    auto* box = dynamic_cast<wxCheckBox*>(FindControl(id));
    return box != nullptr && box->GetValue();
}

// Acts as the user's choice in the list. SetSelection sends no event, so OnSelectionChange is
// called by hand, even when an index outside the list clears the selection or the same item is
// chosen again.
void DialogBase::SelectComboItem(int id, int index) {
    if (!IsRunning() || !IsControlEnabled(id)) {
        return;
    }
    auto* choice = dynamic_cast<wxChoice*>(FindControl(id));
    if (choice == nullptr) {
        return;
    }
    const bool valid = index >= 0 && index < static_cast<int>(choice->GetCount());
    choice->SetSelection(valid ? index : wxNOT_FOUND);
    OnSelectionChange(id);
}

int DialogBase::GetComboSelection(int id) const {
    auto* choice = dynamic_cast<wxChoice*>(FindControl(id));
    if (choice == nullptr || choice->GetSelection() == wxNOT_FOUND) {
        return -1;
    }
    return choice->GetSelection();
}

// Template texts come first because the control holds them without their trailing blanks. With 3
// template items and 5 in the control, the loop adds indices 3 and 4; this relies on CreateWindow
// having added the template's items in order.
std::vector<std::string> DialogBase::GetComboItems(int id) const {
    const ControlTemplate* control = m_template.Find(id);
    if (control == nullptr || control->kind != ControlKind::ComboBox || !HasControl(id)) {
        return {};
    }
    // The template's items, then any the dialog appended.
    std::vector<std::string> items = control->items;
    if (auto* choice = dynamic_cast<wxChoice*>(FindControl(id)))
        for (unsigned i = static_cast<unsigned>(items.size()); i < choice->GetCount(); ++i)
            items.push_back(choice->GetString(i).utf8_string());
    return items;
}

void DialogBase::SetEditText(int id, const std::string& text) {
    if (!IsRunning()) {
        return;
    }
    if (auto* edit = dynamic_cast<wxTextCtrl*>(FindControl(id))) {
        edit->SetValue(wxString::FromUTF8(text));
    }
}

std::string DialogBase::GetControlText(int id) const {
    wxWindow* control = FindControl(id);
    if (auto* edit = dynamic_cast<wxTextCtrl*>(control)) {
        return edit->GetValue().utf8_string();
    }
    // A combo's text is taken from GetComboItems rather than from the control, which keeps the
    // trailing blanks stripped from the list. Without a selection it is empty.
    if (dynamic_cast<wxChoice*>(control) != nullptr) {
        const int selection = GetComboSelection(id);
        const std::vector<std::string> items = GetComboItems(id);
        return selection >= 0 && selection < static_cast<int>(items.size()) ? items[selection]
                                                                            : std::string();
    }
    if (control != nullptr) {
        return control->GetLabel().utf8_string();
    }
    return {};
}

void DialogBase::PressEscape() {
    if (IsRunning()) {
        OnCancel();
    }
}

// Presses the first default button of the template and stops there, so when that one is disabled
// nothing happens.
void DialogBase::PressEnter() {
    if (!IsRunning()) {
        return;
    }
    for (const ControlTemplate& control : m_template.controls) {
        if (control.kind == ControlKind::Button && (control.flags & STYLE_DEFAULT)) {
            PressButton(control.id);
            return;
        }
    }
}

// The frame offset is taken off, so the result is in the template's own pixels: with a 3-pixel
// frame, a control at x = 13 in the window is reported at 10.
PixelRect DialogBase::GetControlRect(int id) const {
    wxWindow* control = FindControl(id);
    if (control == nullptr || m_window == nullptr) {
        return {};
    }
    const wxRect rect = control->GetRect();
    const wxPoint origin = static_cast<DialogWindow*>(m_window)->origin;
    return {rect.x - origin.x, rect.y - origin.y, rect.width, rect.height};
}

PixelRect DialogBase::GetClientRect() const {
    if (m_window == nullptr) {
        return {};
    }
    const wxPoint origin = static_cast<DialogWindow*>(m_window)->origin;
    const wxSize size = m_window->GetClientSize();
    return {0, 0, size.x - 2 * origin.x, size.y - 2 * origin.y};
}

PixelRect DialogBase::GetScreenRect() const {
    if (m_window == nullptr) {
        return {};
    }
    const wxRect rect = m_window->GetScreenRect();
    return {rect.x, rect.y, rect.width, rect.height};
}

// The area is kept from one run to the next. Before the window is placed it is only stored;
// afterwards the window moves at once.
void DialogBase::KeepClearOf(const PixelRect& screenArea) {
    m_keepClear = screenArea;
    if (m_placed) {
        PlaceWindow();
    }
}

void DialogBase::PlaceWindow() {
    if (m_window == nullptr) {
        return;
    }
    // Centring happens once per run. Later calls hand PlaceClearOf the window's current position,
    // so a place it was dragged to is the starting point.
    if (!m_placed) {
        m_window->CentreOnScreen();
        m_placed = true;
    }
    if (m_keepClear.width <= 0 || m_keepClear.height <= 0) {
        return;
    }
    // The screen that shows what the dialog must not hide.
    const wxPoint centre(m_keepClear.x + m_keepClear.width / 2,
                         m_keepClear.y + m_keepClear.height / 2);
    // The area's centre picks the monitor: one at x = 100 and 400 wide is looked up at x = 300. A
    // centre on no screen falls back to the first display.
    const int found = wxDisplay::GetFromPoint(centre);
    const wxRect work =
        wxDisplay(found == wxNOT_FOUND ? 0u : static_cast<unsigned>(found)).GetClientArea();
    const PixelRect placed =
        PlaceClearOf(GetScreenRect(), m_keepClear, {work.x, work.y, work.width, work.height});
    m_window->Move(placed.x, placed.y);
}

// Holds the replaced hook for the destructor to put back. Nested scopes must end in reverse order,
// or a hook whose scope is over would be installed again.
ScopedModalHook::ScopedModalHook(DialogBase::ModalHook hook)
    : m_previous(DialogBase::SetModalHook(std::move(hook))) {}

ScopedModalHook::~ScopedModalHook() {
    DialogBase::SetModalHook(std::move(m_previous));
}
