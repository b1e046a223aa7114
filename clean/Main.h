// The entry point of clean: converts the configuration with the switches
// "ZIP" and "UNZIP" (no window, in the current working folder), or runs the
// main form until it closes.
#pragma once

// Handles "ZIP" and "UNZIP"; true when one of them was given and done.
// Conversion errors propagate.
bool ConvertConfiguration();

int CleanMain(int argc, char** argv);
