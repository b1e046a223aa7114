// The settings block's values from the process-wide run settings.
#pragma once

#include "link/SettingsBlock.h"

#include <cstdint>

// The values of the process-wide run settings, with the run's move count.
SettingsBlockValues SettingsBlockFromRunSettings(int32_t moveCount);
