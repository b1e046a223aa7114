/*
 * Routes both priority changes through one swappable function pointer, so a hook sees exactly the
 * policy and priority the system would get.
 */
#include "platform/serial/ThreadScheduling.h"

#include <atomic>
#include <cstring>
#include <pthread.h>
#include <sched.h>

namespace platform {

namespace {

int SystemSchedulingCall(int policy, int priority) {
    sched_param param{};
    param.sched_priority = priority;
    // pthread_setschedparam returns the error number instead of setting errno, so this result can
    // go straight into DescribeRealTimeRefusal.
    return pthread_setschedparam(pthread_self(), policy, &param);
}

std::atomic<SchedulingCall> g_schedulingCall{&SystemSchedulingCall};

} // namespace

int RaiseCallingThreadToRealTime() {
    return g_schedulingCall.load(std::memory_order_acquire)(SCHED_FIFO, REAL_TIME_PRIORITY);
}

void DropCallingThreadToNormal() {
    // Linux accepts only static priority 0 with SCHED_OTHER.
    g_schedulingCall.load(std::memory_order_acquire)(SCHED_OTHER, 0);
}

std::string DescribeRealTimeRefusal(int error) {
    std::string reason = error == EPERM ? "this account may not use a real-time priority "
                                          "(RLIMIT_RTPRIO is 0 and there is no CAP_SYS_NICE)"
                                        : std::strerror(error);
    return "the machine's answers run at normal priority: " + reason +
           "; busy programs may then delay them (the package's documentation has a limits.d "
           "file that allows it: /usr/share/doc/tessaro/examples/95-tessaro-realtime.conf)";
}

// The exchange installs the new call and keeps the old one in a single step; nested hooks must end
// in reverse order to restore the right call.
ScopedSchedulingHook::ScopedSchedulingHook(SchedulingCall call)
    : m_previous(g_schedulingCall.exchange(call, std::memory_order_acq_rel)) {}

ScopedSchedulingHook::~ScopedSchedulingHook() {
    g_schedulingCall.store(m_previous, std::memory_order_release);
}

} // namespace platform
