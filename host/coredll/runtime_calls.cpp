// What the core library carries of the C library (block copy and fill, the
// one-character conversion) and the compare-exchange under the DLLs' atomic
// helpers.

#include <cstring>

#include "host/coredll/calls.h"
#include "host/coredll/refusals.h"
#include "platform/platform.h"

namespace coredll::system {

// The emulation's conversion, which the Linux build's platform layer gives
// too.
std::uint16_t towlower(std::uint16_t character)
{
    return platform::ConvertCharacter(character);
}

void* memcpy(void* to, const void* from, std::size_t size)
{
    return std::memcpy(to, from, size);
}

void* memset(void* to, int byte, std::size_t size)
{
    return std::memset(to, byte, size);
}

// One atomic step; the word as it was.
std::int32_t CORE_SYSTEM_API InterlockedCompareExchange(std::int32_t* target, std::int32_t exchange,
                                                        std::int32_t comparand)
{
    if (target == nullptr || reinterpret_cast<std::uintptr_t>(target) % 4 != 0)
        Refuse("InterlockedCompareExchange", "target " +
                                                 HexWord(reinterpret_cast<std::uintptr_t>(target)) +
                                                 " is no aligned 32-bit word");
    std::int32_t seen = comparand;
    __atomic_compare_exchange_n(target, &seen, exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
    return seen;
}

}  // namespace coredll::system
