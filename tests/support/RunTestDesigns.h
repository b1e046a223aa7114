// The designs the run control's tests send and the bytes a run of each must
// put on the line, worked out once by hand from the protocol's rules and
// written down as data. Shared by the tests with and without a window, so
// both hold the program to the same bytes.
#pragma once

#include "TestFiles.h"

namespace runtest {

// X reaches -500 .. 2500 and Y -300 .. 700, with two colour blocks.
Bytes BoxDesign();
// Slows before a folded colour change, a long move and the end, and ramps
// up after each: every rule of the speed control in twenty packets.
Bytes SpeedDesign();
// 299 equal moves: a count above 255.
Bytes LongDesign();
// Sequins in sequin mode, three colour blocks, an empty colour change.
Bytes SequinDst();

// A first SEND of the design with its fresh header, after the status query:
// the settings block, the packets, 140.
Bytes BoxRun();
Bytes SpeedRun();
Bytes LongRun();

// The frame moves of the box design: "Middle" and "Edge" (each 56, then the
// offset), and the seven moves of "Trace" in order, one packet each.
Bytes BoxMiddle();
Bytes BoxEdge();
Bytes BoxTrace();

} // namespace runtest
