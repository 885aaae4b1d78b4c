// Fibers on Boost.Context, with the sanitizers' switch hooks.

#include "host/fibers.h"

#include <boost/context/protected_fixedsize_stack.hpp>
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

Fiber::Fiber(std::function<void()> body)
    : body_(std::move(body)),
      context_(std::allocator_arg, FiberStackAllocator(stack_),
               [this](boost::context::fiber&& resumer) { return Run(std::move(resumer)); })
{
#if KBD_HOST_TSAN
    sanitizerFiber_ = __tsan_create_fiber(0);
#endif
}

void Fiber::Resume()
{
    resumerFiber_ = CurrentSanitizerFiber();
    void* fakeStack = nullptr;
    BeginStackSwitch(&fakeStack, stack_, sanitizerFiber_);
    context_ = std::move(context_).resume();
    EndStackSwitch(fakeStack, nullptr);
}

void Fiber::Suspend()
{
    BeginStackSwitch(&fakeStack_, resumerStack_, resumerFiber_);
    resumer_ = std::move(resumer_).resume();
    EndStackSwitch(fakeStack_, &resumerStack_);
}

void Fiber::Retire()
{
#if KBD_HOST_TSAN
    __tsan_destroy_fiber(sanitizerFiber_);
    sanitizerFiber_ = nullptr;
#endif
}

boost::context::fiber Fiber::Run(boost::context::fiber&& resumer)
{
    EndStackSwitch(nullptr, &resumerStack_);
    resumer_ = std::move(resumer);
    body_();
    // An ended fiber switches away as a suspended one does and is never
    // resumed: returning would run its last frames' exits after
    // ThreadSanitizer was told of the switch, and unmap a stack under
    // AddressSanitizer.
    Suspend();
    return std::move(resumer_);
}

}  // namespace host
