// The program's entry point.
#include "Tessaro.h"

wxIMPLEMENT_APP(CTessaroApp);
