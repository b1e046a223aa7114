// Reads the line settings of a pseudo-terminal. On Linux the master side
// reports the settings its slave was given.
#pragma once

#include "machine-sim/MachineSim.h"

namespace machinesim {

LineSettings ReadLineSettings(int fd);

} // namespace machinesim
