// The command line of tessaro: --help, --version, --port DEVICE and an
// optional file to open as the document. Read before the window toolkit
// starts, so --help and --version work without a display.
#pragma once

#include <string>
#include <vector>

struct TessaroCommandLine {
    enum class Action { Run, Help, Version, Refused };
    Action action = Action::Run;
    std::string portDevice;   // --port DEVICE; empty when not given
    std::string documentPath; // the file argument; empty when none
    std::string error;        // with Refused: one line saying what is wrong
};

TessaroCommandLine ParseTessaroCommandLine(const std::vector<std::string>& arguments);

// Why FILE cannot be loaded, found before any window opens: it is missing or
// unreadable, or it is a folder, a device or a pipe. Empty when the load may
// try it (what the file holds is the load's to judge).
std::string CheckDocumentPath(const std::string& path);

// The text of --help.
std::string TessaroUsageText();
