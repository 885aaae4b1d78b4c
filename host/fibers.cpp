// Fibers on Boost.Context, with the sanitizers' switch hooks.

#include "host/fibers.h"

#include <boost/context/fiber.hpp>
#include <boost/context/protected_fixedsize_stack.hpp>
#include <cstddef>
#include <memory>
#include <utility>

#if defined(__SANITIZE_ADDRESS__)
#define KBD_HOST_ASAN 1
#elif defined(__SANITIZE_THREAD__)
#define KBD_HOST_TSAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KBD_HOST_ASAN 1
#elif __has_feature(thread_sanitizer)
#define KBD_HOST_TSAN 1
#endif
#endif
#if KBD_HOST_ASAN
#include <sanitizer/common_interface_defs.h>
#endif
#if KBD_HOST_TSAN
#include <sanitizer/tsan_interface.h>
#endif

namespace host {
namespace {

// A stack as AddressSanitizer is told of it at a switch.
struct StackBounds {
    const void* bottom = nullptr;
    std::size_t size = 0;
};

}  // namespace

struct Fiber::Context {
    boost::context::fiber Run(boost::context::fiber&& resumer);
    void Suspend();

    std::function<void()> body;
    StackBounds stack;               // the fiber's own, known once fiber has allocated it
    boost::context::fiber fiber;     // the fiber while switched out; empty while it runs
    boost::context::fiber resumer;   // while it runs: where Suspend switches back to
    StackBounds resumerStack;        // the resuming thread's, as the last switch found it
    void* fakeStack = nullptr;       // AddressSanitizer's frames of the fiber while switched out
    void* sanitizerFiber = nullptr;  // ThreadSanitizer's record of the fiber
    void* resumerFiber = nullptr;    // ThreadSanitizer's record of the resuming thread
};

namespace {

// A fiber's stack is mapped with an inaccessible page below it, so that an
// overflow faults instead of overwriting memory.
constexpr std::size_t kFiberStackBytes = std::size_t{1024} * 1024;

class FiberStackAllocator {
public:
    // Tells bounds where the stack is once it is allocated.
    explicit FiberStackAllocator(StackBounds& bounds) : bounds_(&bounds) {}

    boost::context::stack_context allocate()
    {
        boost::context::stack_context stack = stacks_.allocate();
        bounds_->bottom = static_cast<char*>(stack.sp) - stack.size;
        bounds_->size = stack.size;
        return stack;
    }

    void deallocate(boost::context::stack_context& stack) noexcept { stacks_.deallocate(stack); }

private:
    StackBounds* bounds_;
    boost::context::protected_fixedsize_stack stacks_{kFiberStackBytes};
};

// Right before a switch: where the running code goes.
void BeginStackSwitch([[maybe_unused]] void** fakeStackSave, [[maybe_unused]] StackBounds to,
                      [[maybe_unused]] void* toFiber)
{
#if KBD_HOST_TSAN
    __tsan_switch_to_fiber(toFiber, 0);
#endif
#if KBD_HOST_ASAN
    __sanitizer_start_switch_fiber(fakeStackSave, to.bottom, to.size);
#endif
}

// Right after a switch: where the running code came from.
void EndStackSwitch([[maybe_unused]] void* fakeStack, [[maybe_unused]] StackBounds* from)
{
#if KBD_HOST_ASAN
    __sanitizer_finish_switch_fiber(fakeStack, from ? &from->bottom : nullptr,
                                    from ? &from->size : nullptr);
#endif
}

void* CurrentSanitizerFiber()
{
#if KBD_HOST_TSAN
    return __tsan_get_current_fiber();
#else
    return nullptr;
#endif
}

}  // namespace

Fiber::Fiber(std::function<void()> body) : context_(std::make_unique<Context>())
{
    Context& c = *context_;
    c.body = std::move(body);
    c.fiber = boost::context::fiber(
        std::allocator_arg, FiberStackAllocator(c.stack),
        [&c](boost::context::fiber&& resumer) { return c.Run(std::move(resumer)); });
#if KBD_HOST_TSAN
    c.sanitizerFiber = __tsan_create_fiber(0);
#endif
}

Fiber::~Fiber() = default;

void Fiber::Resume()
{
    Context& c = *context_;
    c.resumerFiber = CurrentSanitizerFiber();
    void* fakeStack = nullptr;
    BeginStackSwitch(&fakeStack, c.stack, c.sanitizerFiber);
    c.fiber = std::move(c.fiber).resume();
    EndStackSwitch(fakeStack, nullptr);
}

void Fiber::Suspend()
{
    context_->Suspend();
}

void Fiber::Context::Suspend()
{
    BeginStackSwitch(&fakeStack, resumerStack, resumerFiber);
    resumer = std::move(resumer).resume();
    EndStackSwitch(fakeStack, &resumerStack);
}

void Fiber::Retire()
{
#if KBD_HOST_TSAN
    __tsan_destroy_fiber(context_->sanitizerFiber);
    context_->sanitizerFiber = nullptr;
#endif
}

boost::context::fiber Fiber::Context::Run(boost::context::fiber&& from)
{
    EndStackSwitch(nullptr, &resumerStack);
    resumer = std::move(from);
    body();
    // An ended fiber switches away as a suspended one does and is never
    // resumed: returning would run its last frames' exits after
    // ThreadSanitizer was told of the switch, and unmap a stack under
    // AddressSanitizer.
    Suspend();
    return std::move(resumer);
}

}  // namespace host
