// Help, "Today's runs...": reads today's runs from the production record
// and shows them in their dialog.
#pragma once

class wxWindow;

void ShowTodaysRuns(wxWindow* parent);
