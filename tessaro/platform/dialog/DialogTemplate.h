// Dialog templates: the controls of a modal dialog at their places in dialog
// units, with the font that gives those units their size. Toolkit-free, so
// the unit conversion is tested without a display.
#pragma once

#include <string>
#include <vector>

// Command identifiers of the accept and cancel buttons and of unnamed controls.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDC_STATIC = -1;

enum class ControlKind { Text, Edit, CheckBox, Button, ComboBox, GroupBox };

// Style bits of a control; combine with |.
enum ControlFlag : unsigned {
    LEFT = 0,
    STYLE_CENTRED = 1u << 0,       // text or edit contents centred
    STYLE_RIGHT_ALIGNED = 1u << 1, // edit contents right-aligned
    STYLE_BORDERED = 1u << 2,      // edit or static text with a border
    STYLE_READ_ONLY = 1u << 3,     // edit that the operator cannot change
    STYLE_DEFAULT = 1u << 4,       // the default push button (Enter presses it)
    STYLE_SUNKEN = 1u << 5,        // static text drawn sunken
    STYLE_MULTI_LINE = 1u << 6,    // edit of several lines, wrapped at words
};

// A place in dialog units: x, y of the top-left corner, width, height.
struct DialogRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// A place in pixels, relative to the dialog's client area.
struct PixelRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const PixelRect&) const = default;
};

struct ControlTemplate {
    ControlKind kind = ControlKind::Text;
    int id = IDC_STATIC;
    std::string text;
    DialogRect place;
    unsigned flags = 0;
    std::vector<std::string> items; // combo box entries, in order
};

struct DialogTemplate {
    int templateId = 0;
    std::string caption;   // shown only when the dialog has a title bar
    bool titleBar = false; // false: popup with a modal frame and no caption
    std::string fontFace = "System";
    int fontPoints = 10;
    int width = 0; // client area in dialog units
    int height = 0;
    std::vector<ControlTemplate> controls;

    // The control with this id, or nullptr (IDC_STATIC never matches).
    const ControlTemplate* Find(int id) const;
};

// Builders that read like a template listing.
ControlTemplate StaticText(std::string text, DialogRect place, unsigned flags = LEFT);
ControlTemplate GroupBox(std::string text, DialogRect place);
ControlTemplate PushButton(int id, std::string text, DialogRect place, unsigned flags = 0);
ControlTemplate CheckBox(int id, std::string text, DialogRect place);
ControlTemplate EditBox(int id, DialogRect place, unsigned flags = STYLE_BORDERED);
// A drop-down list; place.height is the height of the opened list.
ControlTemplate ComboBox(int id, std::vector<std::string> items, DialogRect place);

// The dialog font's average character width and height in pixels: the base
// of the dialog units (one unit is a quarter of the width, an eighth of the height).
struct DialogBaseUnits {
    int charWidth = 8;
    int charHeight = 16;
};

// Average character width as the dialog units define it: the width of the 52
// letters A..Z a..z divided by 26, plus one, halved (rounded down).
int AverageCharWidthFromAlphabet(int alphabetWidthPx);

// Dialog units to pixels: x = du_x * charWidth / 4, y = du_y * charHeight / 8,
// each rounded to the nearest pixel.
int DialogUnitsToPixelsX(int du, const DialogBaseUnits& units);
int DialogUnitsToPixelsY(int du, const DialogBaseUnits& units);
PixelRect DialogRectToPixels(const DialogRect& rect, const DialogBaseUnits& units);
