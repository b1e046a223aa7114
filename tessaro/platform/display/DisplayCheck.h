// Whether the window can get a display, asked of the display itself before
// the toolkit starts: the toolkit's own failure is a line in its words and
// a status of its choosing.
#pragma once

#include <string>

namespace platform {

// Empty when a display can be reached; otherwise why not, in a few words
// ("DISPLAY is not set", "the display :5 cannot be opened").
std::string DisplayUnavailableReason();

} // namespace platform
