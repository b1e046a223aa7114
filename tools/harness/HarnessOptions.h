// The command line of tessaro-harness, read before the window toolkit starts.
#pragma once

#include <string>
#include <vector>

// A picture the harness can take, as far as the command line needs to know.
struct PictureName {
    std::string name;
    // One line for the usage text.
    std::string description;
    // Taken when no picture is named (the start-up pictures of a machine
    // that is not ready are taken only on request).
    bool inDefaultSet = true;
    // Loads the design of --design.
    bool needsDesign = false;
};

struct HarnessOptions {
    enum class Action { Run, Help, Version, Refused };
    Action action = Action::Run;
    std::string error;
    std::string folder;
    std::string design;
    std::string portDevice;
    // The pictures to take, in the order of the table of known pictures.
    std::vector<std::string> pictures;
};

// Reads the arguments (without the program's name). With no picture named,
// the default set of `known` is taken in its order, the ones that need a
// design only when --design is given.
HarnessOptions ParseHarnessOptions(const std::vector<std::string>& arguments,
                                   const std::vector<PictureName>& known);

std::string HarnessUsageText(const std::vector<PictureName>& known);
