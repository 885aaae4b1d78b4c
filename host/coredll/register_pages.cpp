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

// One run of pages mapped without access.
struct Span {
    std::uintptr_t start;   // in this process
    std::uintptr_t length;  // whole pages
    std::uintptr_t bus;     // what start stands for on the bus
    std::uint32_t kernel;   // and the kernel address it stands for
};

// Spans are added at start-up, by one thread at a time, and read by the
// trap handler on any thread: each is written before the count that
// publishes it.
constexpr std::size_t kMostSpans = 16;
Span spans[kMostSpans];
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

bool AddSpan(const Span& span)
{
    std::lock_guard lock(adding);
    std::size_t count = spanCount.load(std::memory_order_relaxed);
    if (count == kMostSpans)
        return false;
    spans[count] = span;
    spanCount.store(count + 1, std::memory_order_release);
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

bool FindRegisterPlace(std::uintptr_t address, RegisterPlace& place)
{
    std::size_t count = spanCount.load(std::memory_order_acquire);
    for (std::size_t i = 0; i < count; ++i) {
        const Span& span = spans[i];
        if (address - span.start < span.length) {
            std::uintptr_t offset = address - span.start;
            place = {span.bus + offset, static_cast<std::uint32_t>(span.kernel + offset)};
            return true;
        }
    }
    return false;
}

}  // namespace coredll
