// The register pages.

#include "host/coredll/register_pages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <mutex>

#include "host/coredll/refusals.h"
#include "host/handheld.h"

namespace coredll {
namespace {

// Spans are added by one thread at a time and read by the trap handler on
// any thread, without a lock: the handler's lookups are the hottest path of
// a register poll. An address of a window reaches the DLL as the result of
// the VACopy that added its span, and from there whatever thread the DLL
// hands it to, in the DLL's own order; the kernel's pages are added before
// the DLL runs. So a thread that faults on an address sees its span, and a
// relaxed count suffices (on an ARMv5 core an acquire would cost a call of
// the kernel's barrier for every access).
constexpr std::size_t kMostSpans = 16;
RegisterSpan spans[kMostSpans];
std::atomic<std::size_t> spanCount{0};
std::mutex adding;

std::uintptr_t PageSize()
{
    static const auto size = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    return size;
}

std::uintptr_t RoundUp(std::uintptr_t value)
{
    return (value + PageSize() - 1) & ~(PageSize() - 1);
}

bool AddSpan(const RegisterSpan& span)
{
    std::lock_guard lock(adding);
    std::size_t count = spanCount.load(std::memory_order_relaxed);
    if (count == kMostSpans)
        return false;
    spans[count] = span;
    spanCount.store(count + 1, std::memory_order_relaxed);
    return true;
}

// Pages without access at exactly `address`, or anywhere when it is 0.
std::uintptr_t MapNoAccess(std::uintptr_t address, std::uintptr_t length)
{
    int flags = MAP_PRIVATE | MAP_ANONYMOUS | (address != 0 ? MAP_FIXED_NOREPLACE : 0);
    void* mapped = mmap(reinterpret_cast<void*>(address), length, PROT_NONE, flags, -1, 0);
    if (mapped == MAP_FAILED)
        return 0;
    if (address != 0 && reinterpret_cast<std::uintptr_t>(mapped) != address) {
        munmap(mapped, length);
        return 0;
    }
    return reinterpret_cast<std::uintptr_t>(mapped);
}

// The handheld's registers by kernel address: the SSP's and the GPIO's
// (the direct path), the power-sequence register and the shared page.
struct KernelRange {
    std::uint32_t start, size;
};
constexpr KernelRange kKernelRanges[] = {
    {host::handheld::kSspData, 4},
    {host::handheld::kSspStatus, 4},
    {host::handheld::kGpioBase, host::handheld::kGpioEdgeDetect + 4 - host::handheld::kGpioBase},
    {host::handheld::kPowerSequenceRegister, 4},
    {host::handheld::kSharedPageBase, host::handheld::kSharedPageSize},
};

}  // namespace

std::uintptr_t MapRegisterWindow(std::uintptr_t busAddress, std::uint32_t kernelAddress,
                                 std::uint32_t size)
{
    std::uintptr_t length = RoundUp(size == 0 ? 1 : size);
    std::uintptr_t start = MapNoAccess(0, length);
    if (start == 0)
        return 0;
    if (!AddSpan({start, length, busAddress, kernelAddress})) {
        munmap(reinterpret_cast<void*>(start), length);
        return 0;
    }
    return start;
}

bool MapKernelRegisterPages(std::string& error)
{
    for (const KernelRange& range : kKernelRanges) {
        std::uintptr_t first = range.start & ~(PageSize() - 1);
        std::uintptr_t end = RoundUp(std::uintptr_t{range.start} + range.size);
        for (std::uintptr_t page = first; page < end; page += PageSize()) {
            RegisterPlace known{};
            if (FindRegisterPlace(page, known))
                continue;
            if (MapNoAccess(page, PageSize()) == 0) {
                error = "cannot map the register page at " + HexWord(page) + ": " +
                        std::strerror(errno);
                return false;
            }
            AddSpan({page, PageSize(), page, static_cast<std::uint32_t>(page)});
        }
    }
    return true;
}

bool FindRegisterSpan(std::uintptr_t address, RegisterSpan& span)
{
    std::size_t count = spanCount.load(std::memory_order_relaxed);
    for (std::size_t i = 0; i < count; ++i) {
        if (spans[i].Holds(address)) {
            span = spans[i];
            return true;
        }
    }
    return false;
}

bool FindRegisterPlace(std::uintptr_t address, RegisterPlace& place)
{
    RegisterSpan span{};
    if (!FindRegisterSpan(address, span))
        return false;
    place = span.PlaceOf(address);
    return true;
}

}  // namespace coredll
