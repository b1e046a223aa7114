// What loading a design gives, without touching it: a stitch file is
// converted into a private temporary folder, a compiled one read as it is.
#pragma once

#include "design/DesignResult.h"
#include "run/DesignStatistics.h"

#include <cstdint>
#include <string>

struct DesignSummary {
    std::string kind;          // "DST", "DSB" or "compiled"
    std::string kindReason;    // why the file was read as that kind
    bool unterminated = false; // taken up to its last whole record
    std::string unterminatedText;
    DesignStatistics stats;
    std::int32_t unitSize[UNIT_COUNT] = {};
    std::int32_t tapeLength[UNIT_COUNT] = {};
    std::int32_t tapeLengthTotal = 0;
    std::int32_t designWidth = 0;
    std::int32_t designHeight = 0;
};

// Runs the load steps (header into the settings, statistics walk, tape rule)
// on the settings of this process.
DesignResult SummarizeDesign(const std::string& path, DesignSummary& summary,
                             bool acceptUnterminated = false);
