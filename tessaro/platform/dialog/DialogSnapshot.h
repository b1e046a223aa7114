// Saves a live dialog as a PNG image, for screenshots and visual checks.
#pragma once

#include <string>

class DialogBase;

// Shows the dialog's window (without a modal loop), lets it paint, draws it
// into an image and writes `path`. Call it from a modal hook. Returns false
// when the dialog is not live or the image cannot be written.
bool SaveDialogSnapshot(DialogBase& dialog, const std::string& path);
