// "&Design Load". The load, compile and run sequence belongs to the run
// control, which replaces this file with its own; until then the command
// reaches the view and does nothing.
#include "TessaroView.h"

void CTessaroView::OnDesignLoad() {}
