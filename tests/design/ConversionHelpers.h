// Runs a conversion of in-memory stitch bytes through the real file code.
#pragma once

#include "design/CompiledDesign.h"
#include "design/MoveRecord.h"
#include "StitchBuilders.h"

#include <vector>

struct ConvertedDesign {
    CompiledConversion conversion;
    Bytes output;                    // the whole compiled file as written
    std::vector<MoveRecord> records; // its move list, as stored
};

ConvertedDesign ConvertBytes(const Bytes& stitch);
std::vector<MoveRecord> RecordsOf(const Bytes& compiled);
