// The entry point of clean: converts the configuration with the switches
// "ZIP" and "UNZIP" (no window, in the current working folder), or runs the
// main form until it closes. Without a display "PREVIEW" runs without the
// form and prints its lines; any other run says that it needs a display.
#pragma once

// Handles "ZIP" and "UNZIP"; true when one of them was given and done.
// Conversion errors propagate.
bool ConvertConfiguration();

// The preview without a window: every line on standard output, messages on
// standard error. Returns the exit status.
int RunPreviewWithoutWindow();

int CleanMain(int argc, char** argv);
