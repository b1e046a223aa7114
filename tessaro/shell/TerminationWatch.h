// Ends the program after a termination signal once nothing must be finished
// first: the event loops (the main one and every dialog's) look at the
// signal's note a few times a second, and a run under way keeps its resume
// point and lets go before the program ends.
#pragma once

#include <wx/timer.h>

class CTerminationWatch : public wxTimer {
public:
    void Begin();
    void Notify() override;
};
