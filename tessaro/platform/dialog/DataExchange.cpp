/*
 * Moves values between a dialog's members and its wx controls, one call per field, in the
 * direction fixed when the DataExchange is built. The calls look up their control by id through
 * the dialog and leave the member untouched when the id is absent or belongs to another kind of
 * control. The first unreadable number sets a failure flag that turns the later calls into no-ops.
 * Combo handles are bound by the dialog during the same exchange and answer as an empty list while
 * unbound.
 */
#include "platform/dialog/DataExchange.h"

#include "platform/dialog/DialogBase.h"
#include "platform/dialog/MessageBox.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/textctrl.h>

#include <cctype>
#include <charconv>

// std::from_chars accepts neither leading blanks nor a plus sign, so both are removed by hand
// first. " +12 " gives 12. `value` is written only on success.
bool ParseDialogInteger(const std::string& text, int& value) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) {
        ++begin;
    }
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) {
        --end;
    }
    if (begin < end && text[begin] == '+') {
        ++begin;
        // from_chars would take the minus that follows a removed plus, reading "+-5" as -5.
        if (begin < end && (text[begin] == '-' || text[begin] == '+')) {
            return false;
        }
    }
    if (begin == end) {
        return false;
    }
    int parsed = 0;
    const char* first = text.data() + begin;
    const char* last = text.data() + end;
    const auto [stop, error] = std::from_chars(first, last, parsed);
    // Requiring `stop` to reach the end rejects "12a", where parsing stops after 12. A number
    // beyond the int range, such as 2147483648, comes back as an error.
    if (error != std::errc() || stop != last) {
        return false;
    }
    value = parsed;
    return true;
}

int ComboBoxControl::GetCurSel() const {
    if (m_choice == nullptr) {
        return -1;
    }
    const int selection = m_choice->GetSelection();
    return selection == wxNOT_FOUND ? -1 : selection;
}

bool ComboBoxControl::SetCurSel(int index) {
    if (m_choice == nullptr) {
        return false;
    }
    if (index < 0 || index >= static_cast<int>(m_choice->GetCount())) {
        m_choice->SetSelection(wxNOT_FOUND);
        return false;
    }
    m_choice->SetSelection(index);
    return true;
}

int ComboBoxControl::GetCount() const {
    return m_choice == nullptr ? 0 : static_cast<int>(m_choice->GetCount());
}

std::string ComboBoxControl::GetItemText(int index) const {
    if (m_choice == nullptr || index < 0 || index >= static_cast<int>(m_choice->GetCount())) {
        return {};
    }
    // The control holds its items without their trailing blanks, so the template's text is
    // preferred. Indexes past the template's list are items added later, which only the control
    // knows.
    if (m_items != nullptr && index < static_cast<int>(m_items->size())) {
        return (*m_items)[static_cast<std::size_t>(index)];
    }
    return m_choice->GetString(static_cast<unsigned>(index)).utf8_string();
}

int ComboBoxControl::AddItem(const std::string& text) {
    if (m_choice == nullptr) {
        return -1;
    }
    // Only the control grows; the template's list stays as it is. After three template items the
    // new one gets index 3, and GetItemText then reads it from the control.
    return m_choice->Append(wxString::FromUTF8(text));
}

std::vector<std::string> ComboBoxControl::GetItems() const {
    std::vector<std::string> items;
    for (int i = 0; i < GetCount(); ++i) {
        items.push_back(GetItemText(i));
    }
    return items;
}

DataExchange::DataExchange(DialogBase& dialog, bool saveAndValidate)
    : m_dialog(dialog), m_saving(saveAndValidate) {}

void DataExchange::Text(int id, int& value) {
    if (m_failed) {
        return;
    }
    auto* edit = dynamic_cast<wxTextCtrl*>(m_dialog.FindControl(id));
    if (edit == nullptr) {
        return;
    }
    if (!m_saving) {
        // ChangeValue, unlike SetValue, sends no text event, so filling the box does not look like
        // typing.
        edit->ChangeValue(std::to_string(value));
        return;
    }
    int parsed = 0;
    if (!ParseDialogInteger(edit->GetValue().utf8_string(), parsed)) {
        // The rest of the exchange is skipped, as the field must be corrected first.
        m_failed = true;
        ShowMessageBox(
            {INVALID_INTEGER_MESSAGE, {}, MessageBoxButtons::Ok, MessageBoxIcon::Warning});
        // Runs once the message has been dismissed; with the whole text selected, typing replaces
        // the bad entry.
        edit->SetFocus();
        edit->SelectAll();
        return;
    }
    value = parsed;
}

void DataExchange::Text(int id, std::string& value) {
    if (m_failed) {
        return;
    }
    auto* edit = dynamic_cast<wxTextCtrl*>(m_dialog.FindControl(id));
    if (edit == nullptr) {
        return;
    }
    if (m_saving) {
        value = edit->GetValue().utf8_string();
    } else {
        edit->ChangeValue(wxString::FromUTF8(value));
    }
}

void DataExchange::Check(int id, int& value) {
    if (m_failed) {
        return;
    }
    auto* box = dynamic_cast<wxCheckBox*>(m_dialog.FindControl(id));
    if (box == nullptr) {
        return;
    }
    if (m_saving) {
        value = box->GetValue() ? 1 : 0;
    } else {
        box->SetValue(value != 0);
    }
}

void DataExchange::ComboIndex(int id, int& value) {
    if (m_failed) {
        return;
    }
    auto* choice = dynamic_cast<wxChoice*>(m_dialog.FindControl(id));
    if (choice == nullptr) {
        return;
    }
    if (m_saving) {
        const int selection = choice->GetSelection();
        value = selection == wxNOT_FOUND ? -1 : selection;
    } else if (value >= 0 && value < static_cast<int>(choice->GetCount())) {
        choice->SetSelection(value);
    } else {
        // A stored index that no longer fits, such as 5 with three items, shows as no selection.
        choice->SetSelection(wxNOT_FOUND);
    }
}

void DataExchange::Control(int id, ComboBoxControl& control) {
    if (m_failed) {
        return;
    }
    // Binding ignores the direction, and repeating it on each exchange is harmless.
    m_dialog.BindCombo(id, control);
}
