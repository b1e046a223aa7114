// Where the serial channel reports a failure the operator must see (the
// receive thread's start-up failure). The window code installs a reporter
// that shows a message box; until then the text goes to standard error.
#pragma once

#include <functional>
#include <string>

using CommFailureReporter = std::function<void(const std::string& message)>;

// An empty function restores the default reporter. The reporter is called on
// the receive thread, so a window reporter must hand the text over to the
// user-interface thread.
void SetCommFailureReporter(CommFailureReporter reporter);
void ReportCommFailure(const std::string& message);
