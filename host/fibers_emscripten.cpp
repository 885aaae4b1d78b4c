// Fibers on emscripten's fiber API, for the WebAssembly build. WebAssembly
// cannot switch stacks, so a switch goes through Asyncify: the code that
// switches away unwinds its frames into its record's buffer and returns to
// the caller from JavaScript, which rewinds the other fiber's frames from
// its buffer. Every switch completes before the call from JavaScript that
// led to it returns.

#include <emscripten/fiber.h>

#include <cstddef>
#include <memory>
#include <utility>

#include "host/fibers.h"

namespace host {
namespace {

// A fiber's own stack: what the driver's threads and the trace written on
// them need, with room to spare. Nothing guards its end.
constexpr std::size_t kFiberStackBytes = std::size_t{512} * 1024;
// The frames of a fiber, or of the code that resumed it, while switched out.
// Asyncify traps when they do not fit.
constexpr std::size_t kUnwoundFramesBytes = std::size_t{64} * 1024;

}  // namespace

struct Fiber::Context {
    static void Enter(void* context);
    void Suspend() { emscripten_fiber_swap(&fiber, &resumer); }

    std::function<void()> body;
    std::unique_ptr<char[]> stack = std::make_unique<char[]>(kFiberStackBytes);
    std::unique_ptr<char[]> frames = std::make_unique<char[]>(kUnwoundFramesBytes);
    std::unique_ptr<char[]> resumerFrames = std::make_unique<char[]>(kUnwoundFramesBytes);
    emscripten_fiber_t fiber{};    // the fiber itself; its frames go to `frames`
    emscripten_fiber_t resumer{};  // while it runs: the code that resumed it
};

void Fiber::Context::Enter(void* context)
{
    Context& c = *static_cast<Context*>(context);
    c.body();
    // The fiber's entry must never return: an ended fiber stays switched out.
    for (;;)
        c.Suspend();
}

Fiber::Fiber(std::function<void()> body) : context_(std::make_unique<Context>())
{
    Context& c = *context_;
    c.body = std::move(body);
    emscripten_fiber_init(&c.fiber, &Context::Enter, &c, c.stack.get(), kFiberStackBytes,
                          c.frames.get(), kUnwoundFramesBytes);
}

Fiber::~Fiber() = default;

void Fiber::Resume()
{
    Context& c = *context_;
    emscripten_fiber_init_from_current_context(&c.resumer, c.resumerFrames.get(),
                                               kUnwoundFramesBytes);
    emscripten_fiber_swap(&c.resumer, &c.fiber);
}

void Fiber::Suspend()
{
    context_->Suspend();
}

void Fiber::Retire() {}

}  // namespace host
