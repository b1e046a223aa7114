// One scripted operator session for the demo on a virtual display: load a
// design, look at its preview, SEND it to the machine, end the transfer and
// EXIT. Pictures of the preview and the finished run are saved on the way.
// Started by TESSARO_DEMO_DESIGN together with TESSARO_SCREENSHOT_DIR.
#pragma once

#include <string>

class CMainFrame;

// True when the design was sent and every picture was written.
bool RunDemoSession(CMainFrame& frame, const std::string& designPath, const std::string& folder);
