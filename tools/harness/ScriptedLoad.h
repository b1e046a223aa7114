// "Design Load" as the operator chooses it, answered by a script.
#pragma once

#include "platform/dialog/MessageBox.h"

#include <functional>

class DialogBase;
struct Harness;

struct LoadScript {
    // Every dialog the load opens (System Preferences, Design set-up,
    // Transfer completed, ...); it presses the dialog's buttons.
    std::function<void(DialogBase&)> answerDialog;
    // Every message box; empty: printed on standard error and answered
    // with its cautious button (Cancel, No or Ok), and the load counts as
    // failed.
    MessageBoxHook answerMessage;
};

// Runs "Design Load" with the file dialog answered by the harness's design
// and returns when the design is closed. False when a message box the
// script did not answer itself was shown (the design was refused, say).
bool RunDesignLoad(Harness& harness, const LoadScript& script);
