// Hands the exclusive use of the open serial lines back when the program is
// ended by a signal: the termination watch calls ReleaseExclusiveLines just
// before the end. The kernel keeps a pseudo-terminal's exclusive flag after
// its holder is gone (the far side stays open), and every later open by the
// program is then refused; so the flag is cleared before the end.
#pragma once

namespace platform {

// Kept by SerialDevice for each descriptor it holds exclusively. At most
// LINE_RELEASE_SLOTS lines are tracked at once; more are not handed back.
inline constexpr int LINE_RELEASE_SLOTS = 8;
void TrackExclusiveLine(int fd);
void ForgetExclusiveLine(int fd);

// Async-signal-safe: clears the exclusive flag of every tracked line and
// closes it, as the program's own close does.
void ReleaseExclusiveLines();

} // namespace platform
