// What a run of a compiled design sends, after the status query, from a
// model of the protocol's rules written apart from the program's run and
// link libraries: it reads the file's bytes itself. For designs too long to
// work out by hand (converted stitch files, repeat arrangements); the run
// fixtures of RunTestDesigns hold the model to hand-worked bytes.
#pragma once

#include "TestFiles.h"

#include <string>

namespace runtest {

// The speed control's state that one run leaves to the next.
struct ModelSpeed {
    int speed = 0;
    int rampUp = 0;
};

// The settings block (from the file's header and the preview's count), the
// packets and 140. Empty when the file cannot be read.
Bytes ModelRun(const std::string& path, ModelSpeed& speed);
Bytes ModelRun(const std::string& path);

} // namespace runtest
