// Real-time scheduling for the calling thread: the thread that answers the
// machine asks for it while a run is sent, so that busy programs on the same
// processor cannot hold an answer back, and gives it up afterwards.
#pragma once

#include <string>

namespace platform {

// SCHED_FIFO priority asked for: the lowest real-time one. It already runs
// ahead of every normal process, and stays below the kernel's own threads.
inline constexpr int REAL_TIME_PRIORITY = 1;

// Asks SCHED_FIFO at REAL_TIME_PRIORITY for the calling thread. Returns 0
// when granted, otherwise the system's error (EPERM where the account has no
// RLIMIT_RTPRIO and no CAP_SYS_NICE); the thread then keeps its scheduling.
int RaiseCallingThreadToRealTime();
// Puts the calling thread back to normal scheduling (always allowed).
void DropCallingThreadToNormal();

// The one line an operator is told when the priority was refused.
std::string DescribeRealTimeRefusal(int error);

// Test seam: while one lives, the two calls above go to `call` instead of
// the system, with the policy and priority they would set.
using SchedulingCall = int (*)(int policy, int priority);
class ScopedSchedulingHook {
public:
    explicit ScopedSchedulingHook(SchedulingCall call);
    ~ScopedSchedulingHook();
    ScopedSchedulingHook(const ScopedSchedulingHook&) = delete;
    ScopedSchedulingHook& operator=(const ScopedSchedulingHook&) = delete;

private:
    SchedulingCall m_previous;
};

} // namespace platform
