// Pictures of the main window and of every dialog, for people checking the
// look of the program (scripts/screenshot): started by TESSARO_SCREENSHOT_DIR.
#pragma once

#include <string>

class CMainFrame;

// Waits for the start-up paint, saves the main window, draws a few sequin
// marks and saves it again, then opens each dialog through the seams and
// saves it. True when every picture was written.
bool TakeScreenshots(CMainFrame& frame, const std::string& folder);
