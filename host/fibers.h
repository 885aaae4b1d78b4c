// Fibers: functions run on stacks of their own, switched to and from in user
// space. A fiber runs on whichever thread resumes it until it suspends
// itself; that thread then goes on from its Resume. Handing control over is a
// switch of stacks, with no system call. AddressSanitizer and
// ThreadSanitizer are told of every switch onto or off a fiber's stack.
#pragma once

#include <boost/context/fiber.hpp>
#include <cstddef>
#include <functional>

namespace host {

// A stack as AddressSanitizer is told of it at a switch.
struct StackBounds {
    const void* bottom = nullptr;
    std::size_t size = 0;
};

class Fiber {
public:
    // The fiber runs body at its first Resume. Once body returns, the fiber
    // suspends for good: it must then be retired, never resumed.
    explicit Fiber(std::function<void()> body);
    Fiber(const Fiber&) = delete;
    Fiber& operator=(const Fiber&) = delete;

    // On a thread: runs the fiber until it suspends.
    void Resume();
    // On the fiber's stack: switches back to the thread that resumed it, and
    // returns when the fiber is resumed again.
    void Suspend();
    // After the fiber's body has returned: the sanitizers forget the fiber.
    // Its stack stays, mostly never touched.
    void Retire();

private:
    boost::context::fiber Run(boost::context::fiber&& resumer);

    std::function<void()> body_;
    StackBounds stack_;               // the fiber's own, known once context_ has allocated it
    boost::context::fiber context_;   // the fiber while switched out; empty while it runs
    boost::context::fiber resumer_;   // while it runs: where Suspend switches back to
    StackBounds resumerStack_;        // the resuming thread's, as the last switch found it
    void* fakeStack_ = nullptr;       // AddressSanitizer's frames of the fiber while switched out
    void* sanitizerFiber_ = nullptr;  // ThreadSanitizer's record of the fiber
    void* resumerFiber_ = nullptr;    // ThreadSanitizer's record of the resuming thread
};

}  // namespace host
