// The exports of the emulated libraries.

#include "host/coredll/exports.h"

#include <strings.h>

#include <cstring>

#include "host/coredll/calls.h"

namespace coredll {
namespace {

// Keeps one table that pairs a library and a function's name or ordinal with the address of the
// function that answers for it, and searches it for a loader. Exports builds the table and hands
// out a view of it; FindExport walks that view row by row and returns the first match. Addresses
// are held as plain integers, so functions of different signatures fit in one column, and a caller
// must call each through its real signature.
template <typename Function>
std::uintptr_t Address(Function function)
{
    return reinterpret_cast<std::uintptr_t>(function);
}

constexpr const char* kCore = "coredll.dll";
constexpr const char* kQzlib = "QZlib.dll";

}  // namespace

// The table is a function-local static, set up once on the first call, so the span stays valid
// after the return and repeated calls see the same rows.
std::span<const Export> Exports()
{
    using namespace system;
    // clang-format off
    static const Export exports[] = {
        {kCore,  "GetLastError",               0,   Address(GetLastError)},
        {kCore,  "SetLastError",               0,   Address(SetLastError)},
        {kCore,  "CreateEventW",               0,   Address(CreateEventW)},
        {kCore,  "EventModify",                0,   Address(EventModify)},
        {kCore,  "WaitForSingleObject",        0,   Address(WaitForSingleObject)},
        {kCore,  "GetTickCount",               0,   Address(GetTickCount)},
        {kCore,  "CreateThread",               0,   Address(CreateThread)},
        {kCore,  "CeSetThreadPriority",        0,   Address(CeSetThreadPriority)},
        {kCore,  "InterruptInitialize",        0,   Address(InterruptInitialize)},
        {kCore,  "InterruptDone",              0,   Address(InterruptDone)},
        {kCore,  "CreateFileW",                0,   Address(CreateFileW)},
        {kCore,  "DeviceIoControl",            0,   Address(DeviceIoControl)},
        {kCore,  "CloseHandle",                0,   Address(CloseHandle)},
        {kCore,  "RegOpenKeyExW",              0,   Address(RegOpenKeyExW)},
        {kCore,  "RegQueryValueExW",           0,   Address(RegQueryValueExW)},
        {kCore,  "RegCloseKey",                0,   Address(RegCloseKey)},
        {kCore,  "GetDC",                      0,   Address(GetDC)},
        {kCore,  "ReleaseDC",                  0,   Address(ReleaseDC)},
        {kCore,  "ExtEscape",                  0,   Address(ExtEscape)},
        {kCore,  "FindWindowW",                0,   Address(FindWindowW)},
        {kCore,  "PostMessageW",               0,   Address(PostMessageW)},
        {kCore,  "RasEnumConnections",         353, Address(RasEnumConnections)},
        {kCore,  "towlower",                   194, Address(towlower)},
        {kCore,  "memcpy",                     0,   Address(memcpy)},
        {kCore,  "memset",                     0,   Address(memset)},
        {kCore,  "InterlockedCompareExchange", 0,   Address(InterlockedCompareExchange)},
        {kCore,  "OutputDebugStringW",         0,   Address(OutputDebugStringW)},
        {kQzlib, "VACopy",                     0,   Address(VACopy)},
        {kQzlib, "GetCedarThreadPriority",     0,   Address(GetCedarThreadPriority)},
    };
    // clang-format on
    return exports;
}

// A name, when given, decides alone: "GetDC" with ordinal 353 finds GetDC, while a null name with
// 353 finds RasEnumConnections.
std::uintptr_t FindExport(const char* library, const char* name, std::uint16_t ordinal)
{
    for (const Export& entry : Exports()) {
        if (strcasecmp(entry.library, library) != 0)
            continue;
        // Unlike the library, the function's name must match in case: "getdc" finds nothing.
        bool byName = name != nullptr && std::strcmp(entry.name, name) == 0;
        // Ordinal 0 marks rows without an ordinal; without the test for it, a null name with
        // ordinal 0 would match the first such row.
        bool byOrdinal = name == nullptr && ordinal != 0 && entry.ordinal == ordinal;
        if (byName || byOrdinal)
            return entry.address;
    }
    return 0;
}

}  // namespace coredll
