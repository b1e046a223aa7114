// Something that answers the machine from the receive thread itself: while
// one is installed (CommPort::StartResponder), every received byte goes to
// it, in arrival order and first of all the bytes the queue held when it was
// installed, instead of into the receive queue. A run uses it so that the
// answer to a ready byte needs no second thread to wake up.
//
// All calls come from the receive thread. Released comes exactly once for
// every successful install: when the responder is finished, or when the
// receive thread ends (after OnLineGone, unless it was finished already).
#pragma once

#include <cstdint>

class PortResponder {
public:
    virtual ~PortResponder() = default;
    // A received byte. May write to the port.
    virtual void OnByte(std::uint8_t b) = 0;
    // The receive thread was woken for the responder (it was installed, or
    // its owner wants it to look at its state, e.g. an abort).
    virtual void OnWake() = 0;
    // The line hung up or the port is being closed.
    virtual void OnLineGone() = 0;
    // True once it wants no more bytes; the receive thread then removes it.
    virtual bool Finished() const = 0;
    // The receive thread's last touch: it never calls the responder again.
    virtual void Released() = 0;
};
