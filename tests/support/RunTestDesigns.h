// The designs the run control's tests send, and what a first SEND of a
// design sends by the run library: shared by the tests with and without a
// window, so both hold the program to the same bytes.
#pragma once

#include "TestFiles.h"

#include <string>

namespace runtest {

// X reaches -500 .. 2500 and Y -300 .. 700, with two colour blocks.
Bytes BoxDesign();
// Sequins in sequin mode, three colour blocks, an empty colour change.
Bytes SequinDst();
// After the status query: the settings block, the packets, 140. The design's
// header is applied to the run settings on the way, as a load does.
Bytes ExpectedRun(const std::string& path);

} // namespace runtest
