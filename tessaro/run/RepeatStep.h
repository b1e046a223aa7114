// The repeat step: after the Repeat setting dialog has closed, rebuilds the
// compiled design so that its move list visits nx x ny copies (colour block by
// colour block, in serpentine rows), restores the single design from an
// arranged one, or leaves the file alone.
//
// An arranged file holds the arranged list up to its end record, 100 zero
// bytes, then the single design's list record for record. The new file is
// written as comfile.dat in the design's own folder and renamed over the
// design in one step; on any failure the design keeps every byte.
#pragma once

#include "design/CompiledDesign.h"
#include "design/DesignResult.h"

#include <cstdint>
#include <string>

inline constexpr int REPEAT_COUNT_MAX = 8;
// Bytes between the arranged list's end record and the single design's list.
inline constexpr std::int64_t REPEAT_GAP_BYTES = 100;

// Everything the step works from; RepeatInputsFromRunSettings fills it the way
// the design set-up loop does.
struct RepeatInputs {
    std::int32_t countX = 1;       // nx: copies per row, 1..8
    std::int32_t countY = 1;       // ny: rows, 1..8
    std::int32_t intervalX = 1000; // gaps between copies, 0.01 mm
    std::int32_t intervalY = 1000;
    std::int32_t designWidth = 0;   // from the statistics walk: zero or negative
    std::int32_t designHeight = 0;  // zero or positive
    std::int32_t colourBlocks = 1;  // 1 + colour-change records of the design
    std::uint16_t recordCount = 0;  // header slots 17/18 as read; written back unchanged
    std::int32_t repeatApplied = 0; // 1: the file holds an arrangement
    // Source of the settings slots 1..15 of the new header; its marker,
    // repeat flag and record count are not used.
    DesignHeader settings;
};

enum class RepeatAction {
    Build,     // a single design became an arrangement
    Restore,   // an arranged design became the single design again
    Unchanged, // nothing was written
};

struct RepeatResult {
    // What the decision asked for. With a failed result the design file is
    // as it was, whatever the action says.
    RepeatAction action = RepeatAction::Unchanged;
    DesignResult result;
    std::string file; // on failure: the file the message is about (design or working file)

    // "<file>: <message> (byte n)" on failure, "ok" otherwise.
    std::string Describe() const;
};

// Derives g_repeatIntervalX/Y from their indexes (as the step's first act
// does) and takes g_repeatCountX/Y, g_designWidth, g_designHeight,
// g_repeatApplied and the settings slots 1..15 from the run settings. The
// colour blocks come from the load's statistics walk, the record count from
// the header read at load.
RepeatInputs RepeatInputsFromRunSettings(std::int32_t colourBlocks, std::uint16_t recordCount);

// Build when more than one copy is asked for on a single design, restore when
// 1 x 1 is asked for on an arranged design, otherwise leave it.
RepeatAction DecideRepeat(const RepeatInputs& in);

// Runs the decision on the compiled design at `designPath` (the caller may
// hold it open; reopen it by name afterwards: it is a new file). On success
// sets g_repeatApplied to 1 after a build and 0 after a restore.
//
// Refused, with the file left as it was: input that is not a compiled
// design, a move list without an end record, an arranged file without its
// single design behind it, a header whose repeat flag disagrees with
// in.repeatApplied, colour blocks that disagree with the design, a design
// whose first record is a colour change or the end, counts outside 1..8,
// and an arrangement that needs a single move longer than the machine's
// move packet carries (65535 on an axis). Read and write failures too.
RepeatResult RunRepeatStep(const std::string& designPath, const RepeatInputs& in);
