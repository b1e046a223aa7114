// Where the machine link tells the operator of something that does not stop
// it (a real-time priority the system refused): standard error, never a
// dialog in the middle of a run. Tests install a sink of their own.
#pragma once

#include <functional>
#include <string>

using LinkNoticeSink = std::function<void(const std::string& message)>;

// An empty function restores standard error. The sink is called on the
// receive thread.
void SetLinkNoticeSink(LinkNoticeSink sink);
void ReportLinkNotice(const std::string& message);
