// Fibers: functions run on stacks of their own, switched to and from in user
// space. A fiber runs on whichever thread resumes it until it suspends
// itself; that thread then goes on from its Resume. Handing control over is a
// switch of stacks, with no system call.
//
// Two backends keep this interface: Boost.Context (fibers.cpp), which tells
// AddressSanitizer and ThreadSanitizer of every switch onto or off a fiber's
// stack, and emscripten's fibers under Asyncify (fibers_emscripten.cpp) in
// the WebAssembly build, where a switch unwinds the running stack into a
// buffer and rewinds the other's. Each keeps its own record of a fiber.
#pragma once

#include <functional>
#include <memory>

namespace host {

class Fiber {
public:
    // The fiber runs body at its first Resume. Once body returns, the fiber
    // suspends for good: it must then be retired, never resumed.
    explicit Fiber(std::function<void()> body);
    ~Fiber();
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

    // The backend's record of the fiber: its stack, and where a switch goes.
    struct Context;

private:
    std::unique_ptr<Context> context_;
};

}  // namespace host
