// Process-wide run settings of tessaro: unit sizes, work area, switches,
// repeat arrangement, values derived from the loaded design, dialog result
// codes and display values. Every value exists once and is touched only on
// the user-interface thread.
//
// Units are numbered 1..10 on the machine and in the dialogs; the arrays
// g_unitSize and g_tapeLength are indexed 0..9, so unit k lives at [k - 1].
// Lengths are in 0.01 mm unless said otherwise.
#pragma once

#include <cstdint>
#include <string>

inline constexpr int UNIT_COUNT = 10;

// Index 5 of every code table: None (sizes), Free Size (Y area), 50 mm (intervals).
inline constexpr int TABLE_INDEX_COUNT = 6;
inline constexpr std::int32_t SIZE_NONE = 5;
inline constexpr std::int32_t Y_AREA_FREE_SIZE = 5;

// Size index 0..4 -> sequin size in 0.1 mm (1.2, 2, 3, 4, 5 mm) and tape used
// per sequin in mm (single precision, as the tape rule multiplies with it).
inline constexpr std::int32_t SIZE_TENTHS_MM[SIZE_NONE] = {12, 20, 30, 40, 50};
inline constexpr float SIZE_TAPE_PER_SEQUIN_MM[SIZE_NONE] = {2.0f, 2.7f, 3.7f, 4.7f, 5.7f};

// Y area index 0..5 -> Y length of the work area. Free Size depends on who derives it.
inline constexpr std::int32_t Y_AREA_LIMIT[TABLE_INDEX_COUNT - 1] = {30000, 35000, 40000, 45000,
                                                                     50000};
inline constexpr std::int32_t Y_AREA_FREE_LIMIT_AT_LOAD = 65000;
inline constexpr std::int32_t Y_AREA_FREE_LIMIT_IN_PREFERENCES = 9990000;

// Interval index 0..5 -> gap between repeated copies.
inline constexpr std::int32_t REPEAT_INTERVAL[TABLE_INDEX_COUNT] = {500,  1000, 1500,
                                                                    2000, 3000, 5000};

// Safe table access for values that may come from a hand-edited header.
// A valid index is 0..5 for every one of the three tables.
inline constexpr bool IsValidTableIndex(std::int32_t index) {
    return index >= 0 && index < TABLE_INDEX_COUNT;
}
// True for a size index that names a real sequin size (0..4), not None.
inline constexpr bool IsSequinSizeIndex(std::int32_t index) {
    return index >= 0 && index < SIZE_NONE;
}

// ---- Settings ----
extern std::int32_t g_unitSize[UNIT_COUNT]; // size index of unit k at [k - 1]
extern std::int32_t g_spareSetting;
extern std::int32_t g_workAreaYIndex;
extern std::int32_t g_colorStop;
extern std::int32_t g_offsetOn;
extern std::int32_t g_tSensor;
extern std::int32_t g_repeatApplied;
extern std::int32_t g_simulation;
extern std::int32_t g_repeatCountX;
extern std::int32_t g_repeatCountY;
extern std::int32_t g_repeatIntervalXIndex;
extern std::int32_t g_repeatIntervalYIndex;

// ---- Fixed values ----
inline constexpr std::int32_t g_workAreaX = 34000;
inline constexpr std::int32_t g_topSpeed = 76;
inline constexpr std::int32_t g_slowSpeed = 52;

// ---- Derived values ----
extern std::int32_t g_workAreaYLimit;
extern std::int32_t g_repeatIntervalX;
extern std::int32_t g_repeatIntervalY;
extern std::int32_t g_designWidth;            // minX - maxX of the walk: zero or negative
extern std::int32_t g_designHeight;           // maxY - minY of the walk: zero or positive
extern std::int32_t g_tapeLength[UNIT_COUNT]; // whole centimetres, unit k at [k - 1]
extern std::int32_t g_tapeLengthTotal;
extern std::int32_t g_repeatTotalX;
extern std::int32_t g_repeatTotalY;

// ---- Working state ----
extern std::string g_designFileName;
extern std::int32_t g_currentSize;
extern std::int32_t g_setupAction; // 0 EXIT, 1 SEND, 2 Edge, 3 Middle, 4 Trace, 5 Repeat, 6 Machine
extern std::int32_t g_stopChoice;  // 1 run again / restart, 2 end
extern std::int32_t g_commErrorCode;
extern std::string g_commErrorLine1;
extern std::string g_commErrorLine2;

// ---- Display values ----
extern std::uint8_t g_startupState; // 1 splash and status query, 2 blacken only, 0 nothing
extern std::int32_t g_monitorType;  // 0 Laptop, 1 Desktop, 2 Tablet computer
extern std::string g_strResolution;
extern std::int32_t g_screenWidth;
extern std::int32_t g_screenHeight;

// Dialog result codes of g_setupAction and g_stopChoice.
inline constexpr std::int32_t SETUP_EXIT = 0;
inline constexpr std::int32_t SETUP_SEND = 1;
inline constexpr std::int32_t SETUP_EDGE = 2;
inline constexpr std::int32_t SETUP_MIDDLE = 3;
inline constexpr std::int32_t SETUP_TRACE = 4;
inline constexpr std::int32_t SETUP_REPEAT = 5;
inline constexpr std::int32_t SETUP_MACHINE = 6;
inline constexpr std::int32_t STOP_RUN_AGAIN = 1;
inline constexpr std::int32_t STOP_END = 2;

struct DesignHeader;

// Puts every value back to its program-start value (texts empty, derived values 0).
void ResetRunSettings();

// Settings a design gets when it is compiled for the first time.
void ApplyFreshDesignSettings();

// Header slots 1..16 of a compiled design into the settings (a design load).
void ApplyDesignHeader(const DesignHeader& header);

// The header that holds the current settings, with the marker kept at load
// and the record count carried through (a header rewrite). Each value goes
// into the low byte of its slot.
DesignHeader DesignHeaderFromSettings(std::uint8_t marker, std::uint16_t recordCount);

// Who derives the Y limit: Free Size means 65000 at a design load and
// 9990000 in the System Preferences dialog.
enum class YLimitContext { DesignLoad, Preferences };

// g_workAreaYLimit from g_workAreaYIndex; an index outside 0..5 leaves it unchanged.
void DeriveWorkAreaYLimit(YLimitContext context);

// g_repeatIntervalX/Y from their indexes; an index outside 0..5 leaves that interval unchanged.
void DeriveRepeatIntervals();

// The unit that follows `unit` (1..10) at a colour change for the tape count:
// unit + 1, or 1 when that passes 10 or the next unit is sized None.
int NextTapeUnit(int unit);

// Tape length rule: from the records counted per unit (unit k at [k - 1]) sets
// g_tapeLength, g_tapeLengthTotal and g_currentSize (left at the size of the
// last unit looked at). A unit whose size index is not 0..5 (hand-edited
// header) has no tape factor: its length is 0 and the walk goes on.
void ComputeTapeLengths(const std::int32_t unitCounts[UNIT_COUNT]);
