// Data exchange between a dialog's members and its controls, in both
// directions: to the controls when the dialog opens, back into the members
// when a handler asks for it. A field that cannot be read (a number box
// holding something else) shows the standard message and stops the exchange.
#pragma once

#include <string>
#include <vector>

class DialogBase;
class wxChoice;

// The standard message for a number box that does not hold a whole number.
inline constexpr const char* INVALID_INTEGER_MESSAGE = "Please enter an integer.";

// A handle to a combo box control of a dialog, bound by DataExchange::Control.
// Until it is bound (or after the dialog window is gone) it has no items and no selection.
class ComboBoxControl {
public:
    int GetCurSel() const;     // -1 without a selection
    bool SetCurSel(int index); // false (and no selection) when index is not an item
    int GetCount() const;
    std::string GetItemText(int index) const;
    std::vector<std::string> GetItems() const;
    // Appends an item after the template's; its index, or -1 while unbound.
    int AddItem(const std::string& text);
    bool IsBound() const { return m_choice != nullptr; }

private:
    friend class DialogBase;
    wxChoice* m_choice = nullptr;
    const std::vector<std::string>* m_items = nullptr; // the template's item texts
};

class DataExchange {
public:
    DataExchange(DialogBase& dialog, bool saveAndValidate);

    // true: controls -> members; false: members -> controls.
    bool IsSaving() const { return m_saving; }
    bool Failed() const { return m_failed; }

    void Text(int id, int& value);         // edit box as a whole number
    void Text(int id, std::string& value); // edit box as text
    void Check(int id, int& value);        // check box: 1 ticked, 0 not
    void ComboIndex(int id, int& value);   // combo selection index (-1 none)
    void Control(int id, ComboBoxControl& control);

private:
    DialogBase& m_dialog;
    bool m_saving;
    bool m_failed = false;
};

// Reads a whole number as the number boxes accept it: optional blanks, an
// optional sign, decimal digits, optional blanks, within the int range.
bool ParseDialogInteger(const std::string& text, int& value);
