// The stand-ins of the core library's and QZlib's functions. Each has the
// signature the DLL calls it with: the system's calling convention
// (PE_SYSTEM_API) for the core library's own calls, the C one for its C
// library functions (memcpy, memset, towlower) and for QZlib's.

#include "device/tests/dll_cases/stand_ins.h"

#include <cstddef>

#include "device/tests/dll_cases/call_log.h"

namespace dll_cases {
namespace {

using Wide = const std::uint16_t*;

// The system's values the stand-ins answer with.
inline constexpr std::uint32_t kWaitFailed = 0xFFFFFFFF;
inline constexpr std::int32_t kErrorFileNotFound = 2;
inline constexpr std::uint32_t kRegistryDword = 4;
inline constexpr std::uint32_t kCurrentUser = 0x80000001;
inline constexpr std::uint32_t kUnmapped = 0xBAD0BAD0;

// The windows VACopy maps, by kernel address.
struct Window {
    std::uint32_t kernelAddress;
    std::uint32_t size;
    std::uint32_t* memory;
};
alignas(4) std::uint32_t gpioWindow[0x20 / 4];
alignas(4) std::uint32_t sharedPage[0x2000 / 4];
alignas(4) std::uint32_t controlWindow[0x404 / 4];
constinit Window windows[] = {
    {0xA3440000, sizeof(gpioWindow), gpioWindow},
    {0xA8014000, sizeof(sharedPage), sharedPage},
    {0xA4400000, sizeof(controlWindow), controlWindow},
};

pe::Text& Call(const char* function)
{
    return Calls().Add().Add(function).Add("(");
}

// A pointer argument: null, or only that there is one (its value differs
// from run to run).
pe::Text& AddPointer(pe::Text& line, const void* pointer)
{
    return pointer == nullptr ? line.Add("0x0") : line.Add("ptr");
}

pe::Text& AddHandle(pe::Text& line, const void* handle)
{
    return line.AddHex(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(handle)));
}

void* Handle(std::uint32_t value)
{
    return reinterpret_cast<void*>(static_cast<std::uintptr_t>(value));
}

// ---------------------------------------------------------------- coredll

std::uint32_t PE_SYSTEM_API GetLastError()
{
    Call("GetLastError").Add(")");
    return Settings().lastError;
}

void PE_SYSTEM_API SetLastError(std::uint32_t code)
{
    Call("SetLastError").AddDecimal(static_cast<std::int32_t>(code)).Add(")");
    Settings().lastError = code;
}

void* PE_SYSTEM_API CreateEventW(void* attributes, std::uint32_t manualReset,
                                 std::uint32_t initiallySet, Wide name)
{
    pe::Text& line = Call("CreateEventW");
    AddPointer(line, attributes).Add(", ").AddDecimal(static_cast<std::int32_t>(manualReset));
    line.Add(", ").AddDecimal(static_cast<std::int32_t>(initiallySet)).Add(", ");
    line.AddWide(name).Add(")");
    return Handle(kEventHandle);
}

std::uint32_t PE_SYSTEM_API EventModify(void* event, std::uint32_t operation)
{
    AddHandle(Call("EventModify"), event)
        .Add(", ")
        .AddDecimal(static_cast<std::int32_t>(operation))
        .Add(")");
    return 1;
}

std::uint32_t PE_SYSTEM_API WaitForSingleObject(void* handle, std::uint32_t timeout)
{
    AddHandle(Call("WaitForSingleObject"), handle).Add(", ").AddHex(timeout).Add(")");
    return kWaitFailed;
}

std::uint32_t PE_SYSTEM_API GetTickCount()
{
    Call("GetTickCount").Add(")");
    return 0;
}

// The thread is recorded, not started: its body waits for interrupts that
// never come here.
void* PE_SYSTEM_API CreateThread(void* attributes, std::uint32_t stackSize, void* start,
                                 void* parameter, std::uint32_t flags, std::uint32_t* id)
{
    pe::Text& line = Call("CreateThread");
    AddPointer(line, attributes)
        .Add(", ")
        .AddDecimal(static_cast<std::int32_t>(stackSize))
        .Add(", ");
    AddPointer(line, start).Add(", ");
    AddPointer(line, parameter).Add(", ").AddDecimal(static_cast<std::int32_t>(flags)).Add(")");
    if (id != nullptr)
        *id = 1;
    Settings().threadStart = start;
    Settings().threadParameter = parameter;
    return Handle(kThreadHandle);
}

std::uint32_t PE_SYSTEM_API CeSetThreadPriority(void* thread, int priority)
{
    AddHandle(Call("CeSetThreadPriority"), thread).Add(", ").AddDecimal(priority).Add(")");
    return 1;
}

std::uint32_t PE_SYSTEM_API InterruptInitialize(std::uint32_t sysIntr, void* event, void* data,
                                                std::uint32_t size)
{
    pe::Text& line = Call("InterruptInitialize").AddDecimal(static_cast<std::int32_t>(sysIntr));
    AddHandle(line.Add(", "), event).Add(", ");
    AddPointer(line, data).Add(", ").AddDecimal(static_cast<std::int32_t>(size)).Add(")");
    return 0;
}

void PE_SYSTEM_API InterruptDone(std::uint32_t sysIntr)
{
    Call("InterruptDone").AddDecimal(static_cast<std::int32_t>(sysIntr)).Add(")");
}

void* PE_SYSTEM_API CreateFileW(Wide name, std::uint32_t access, std::uint32_t share,
                                void* attributes, std::uint32_t disposition, std::uint32_t flags,
                                void* templateFile)
{
    pe::Text& line = Call("CreateFileW").AddWide(name).Add(", ").AddHex(access).Add(", ");
    line.AddDecimal(static_cast<std::int32_t>(share)).Add(", ");
    AddPointer(line, attributes).Add(", ").AddDecimal(static_cast<std::int32_t>(disposition));
    line.Add(", ").AddHex(flags).Add(", ");
    AddPointer(line, templateFile).Add(")");
    return Handle(kSpiHandle);
}

// The bytes sent are recorded; nothing comes back.
std::uint32_t PE_SYSTEM_API DeviceIoControl(void* device, std::uint32_t code, void* in,
                                            std::uint32_t inSize, void* out, std::uint32_t outSize,
                                            std::uint32_t* returned, void* overlapped)
{
    pe::Text& line = Call("DeviceIoControl");
    AddHandle(line, device).Add(", ").AddHex(code).Add(", [");
    for (std::uint32_t i = 0; in != nullptr && i < inSize && i < 16; ++i)
        line.Add(i ? " " : "").AddHex(static_cast<const std::uint8_t*>(in)[i]);
    line.Add("], ").AddDecimal(static_cast<std::int32_t>(inSize)).Add(", ");
    AddPointer(line, out).Add(", ").AddDecimal(static_cast<std::int32_t>(outSize)).Add(", ");
    AddPointer(line, overlapped).Add(")");
    if (returned != nullptr)
        *returned = 0;
    return 1;
}

std::uint32_t PE_SYSTEM_API CloseHandle(void* handle)
{
    AddHandle(Call("CloseHandle"), handle).Add(")");
    return 1;
}

std::int32_t PE_SYSTEM_API RegOpenKeyExW(void* root, Wide path, std::uint32_t options,
                                         std::uint32_t access, void** key)
{
    pe::Text& line = Call("RegOpenKeyExW");
    AddHandle(line, root).Add(", ").AddWide(path).Add(", ");
    line.AddDecimal(static_cast<std::int32_t>(options)).Add(", ").AddHex(access).Add(")");
    if (Settings().letterSwitch < 0 || reinterpret_cast<std::uintptr_t>(root) != kCurrentUser)
        return kErrorFileNotFound;
    *key = Handle(kRegistryKeyHandle);
    return 0;
}

std::int32_t PE_SYSTEM_API RegQueryValueExW(void* key, Wide name, std::uint32_t* reserved,
                                            std::uint32_t* type, std::uint8_t* data,
                                            std::uint32_t* size)
{
    pe::Text& line = Call("RegQueryValueExW");
    AddHandle(line, key).Add(", ").AddWide(name).Add(", ");
    AddPointer(line, reserved).Add(", ");
    line.AddDecimal(size ? static_cast<std::int32_t>(*size) : -1).Add(")");
    if (data == nullptr || size == nullptr || *size < 4)
        return kErrorFileNotFound;
    auto value = static_cast<std::uint32_t>(Settings().letterSwitch);
    for (int i = 0; i < 4; ++i)
        data[i] = static_cast<std::uint8_t>(value >> (8 * i));
    *size = 4;
    if (type != nullptr)
        *type = kRegistryDword;
    return 0;
}

std::int32_t PE_SYSTEM_API RegCloseKey(void* key)
{
    AddHandle(Call("RegCloseKey"), key).Add(")");
    return 0;
}

void* PE_SYSTEM_API GetDC(void* window)
{
    AddHandle(Call("GetDC"), window).Add(")");
    return nullptr;
}

std::int32_t PE_SYSTEM_API ReleaseDC(void* window, void* context)
{
    pe::Text& line = Call("ReleaseDC");
    AddHandle(line, window).Add(", ");
    AddHandle(line, context).Add(")");
    return 1;
}

int PE_SYSTEM_API ExtEscape(void* context, int escape, int inSize, const char*, int outSize, char*)
{
    pe::Text& line = Call("ExtEscape");
    AddHandle(line, context).Add(", ").AddHex(static_cast<std::uint32_t>(escape)).Add(", ");
    line.AddDecimal(inSize).Add(", ").AddDecimal(outSize).Add(")");
    return 0;
}

void* PE_SYSTEM_API FindWindowW(Wide className, Wide windowName)
{
    Call("FindWindowW").AddWide(className).Add(", ").AddWide(windowName).Add(")");
    return nullptr;
}

std::uint32_t PE_SYSTEM_API PostMessageW(void* window, std::uint32_t message, std::uintptr_t,
                                         std::intptr_t)
{
    AddHandle(Call("PostMessageW"), window).Add(", ").AddHex(message).Add(")");
    return 0;
}

std::uint32_t PE_SYSTEM_API RasEnumConnections(void*, std::uint32_t* size, std::uint32_t* count)
{
    Call("RasEnumConnections").AddDecimal(size ? static_cast<std::int32_t>(*size) : -1).Add(")");
    if (count != nullptr)
        *count = 0;
    return 0;
}

// The test runs on one thread, so a plain compare and store is atomic.
long PE_SYSTEM_API InterlockedCompareExchange(volatile long* target, long exchange, long comparand)
{
    long old = *target;
    if (old == comparand)
        *target = exchange;
    return old;
}

// The core library's C functions. Block copy and fill are not recorded: the
// compiler calls them where it likes.
std::uint32_t LowerCase(std::uint32_t character)
{
    Call("towlower").AddHex(character).Add(")");
    return character >= 'A' && character <= 'Z' ? character + ('a' - 'A') : character;
}

void* CopyMemory(void* destination, const void* source, std::size_t size)
{
    auto* to = static_cast<volatile std::uint8_t*>(destination);
    const auto* from = static_cast<const std::uint8_t*>(source);
    for (std::size_t i = 0; i < size; ++i)
        to[i] = from[i];
    return destination;
}

void* FillMemory(void* destination, int value, std::size_t size)
{
    auto* to = static_cast<volatile std::uint8_t*>(destination);
    for (std::size_t i = 0; i < size; ++i)
        to[i] = static_cast<std::uint8_t>(value);
    return destination;
}

// ---------------------------------------------------------------- QZlib

std::int32_t VACopy(void** window, std::uint32_t kernelAddress, std::uint32_t size,
                    std::uint32_t protection)
{
    Call("VACopy")
        .AddHex(kernelAddress)
        .Add(", ")
        .AddHex(size)
        .Add(", ")
        .AddHex(protection)
        .Add(")");
    for (Window& w : windows) {
        if (w.kernelAddress == kernelAddress && size <= w.size) {
            *window = w.memory;
            return 1;
        }
    }
    return 0;
}

std::int32_t GetCedarThreadPriority(const char* keyPath, std::uint32_t* priority)
{
    pe::Text& line = Call("GetCedarThreadPriority").Add(keyPath).Add(", ");
    AddPointer(line, priority).Add(")");
    return 0;
}

// ---------------------------------------------------------------- binding

struct Export {
    const char* dll;
    const char* name;  // null: by ordinal only
    std::uint16_t ordinal;
    std::uintptr_t address;
};

template <typename Function>
std::uintptr_t Address(Function* function)
{
    return reinterpret_cast<std::uintptr_t>(function);
}

// The table is made at the first lookup: the functions' addresses are not
// constants of the compiler's, and the freestanding build runs no static
// constructors.
const Export* Exports(std::size_t& count)
{
    // clang-format off
static const Export exports[] = {
    {"coredll.dll", "GetLastError",               0,   Address(GetLastError)},
    {"coredll.dll", "SetLastError",               0,   Address(SetLastError)},
    {"coredll.dll", "CreateEventW",               0,   Address(CreateEventW)},
    {"coredll.dll", "EventModify",                0,   Address(EventModify)},
    {"coredll.dll", "WaitForSingleObject",        0,   Address(WaitForSingleObject)},
    {"coredll.dll", "GetTickCount",               0,   Address(GetTickCount)},
    {"coredll.dll", "CreateThread",               0,   Address(CreateThread)},
    {"coredll.dll", "CeSetThreadPriority",        0,   Address(CeSetThreadPriority)},
    {"coredll.dll", "InterruptInitialize",        0,   Address(InterruptInitialize)},
    {"coredll.dll", "InterruptDone",              0,   Address(InterruptDone)},
    {"coredll.dll", "CreateFileW",                0,   Address(CreateFileW)},
    {"coredll.dll", "DeviceIoControl",            0,   Address(DeviceIoControl)},
    {"coredll.dll", "CloseHandle",                0,   Address(CloseHandle)},
    {"coredll.dll", "RegOpenKeyExW",              0,   Address(RegOpenKeyExW)},
    {"coredll.dll", "RegQueryValueExW",           0,   Address(RegQueryValueExW)},
    {"coredll.dll", "RegCloseKey",                0,   Address(RegCloseKey)},
    {"coredll.dll", "GetDC",                      0,   Address(GetDC)},
    {"coredll.dll", "ReleaseDC",                  0,   Address(ReleaseDC)},
    {"coredll.dll", "ExtEscape",                  0,   Address(ExtEscape)},
    {"coredll.dll", "FindWindowW",                0,   Address(FindWindowW)},
    {"coredll.dll", "PostMessageW",               0,   Address(PostMessageW)},
    {"coredll.dll", nullptr,                      353, Address(RasEnumConnections)},
    {"coredll.dll", nullptr,                      194, Address(LowerCase)},
    {"coredll.dll", "memcpy",                     0,   Address(CopyMemory)},
    {"coredll.dll", "memset",                     0,   Address(FillMemory)},
    {"coredll.dll", "InterlockedCompareExchange", 0,   Address(InterlockedCompareExchange)},
    {"QZlib.dll",   "VACopy",                     0,   Address(VACopy)},
    {"QZlib.dll",   "GetCedarThreadPriority",     0,   Address(GetCedarThreadPriority)},
};
    // clang-format on
    count = sizeof(exports) / sizeof(exports[0]);
    return exports;
}

// DLL names compare without case, as the system's loader compares them.
bool SameDll(const char* a, const char* b)
{
    for (;; ++a, ++b) {
        char x = *a >= 'A' && *a <= 'Z' ? static_cast<char>(*a + 32) : *a;
        char y = *b >= 'A' && *b <= 'Z' ? static_cast<char>(*b + 32) : *b;
        if (x != y)
            return false;
        if (x == '\0')
            return true;
    }
}

bool SameName(const char* a, const char* b)
{
    for (; *a == *b; ++a, ++b) {
        if (*a == '\0')
            return true;
    }
    return false;
}

std::uintptr_t Resolve(void*, const char* dll, const pe::ImportName& import)
{
    std::size_t count = 0;
    const Export* exports = Exports(count);
    for (std::size_t i = 0; i < count; ++i) {
        const Export& e = exports[i];
        if (!SameDll(e.dll, dll))
            continue;
        bool byName = import.name != nullptr && e.name != nullptr && SameName(e.name, import.name);
        bool byOrdinal = import.name == nullptr && e.name == nullptr && e.ordinal == import.ordinal;
        if (byName || byOrdinal)
            return e.address;
    }
    return 0;
}

}  // namespace

StandInSettings& Settings()
{
    static constinit StandInSettings settings;
    return settings;
}

std::uint32_t WindowWord(std::uint32_t kernelAddress, std::uint32_t offset)
{
    for (const Window& w : windows) {
        if (w.kernelAddress == kernelAddress && offset + 4 <= w.size)
            return w.memory[offset / 4];
    }
    return kUnmapped;
}

pe::Resolver StandInResolver()
{
    // The shared page holds the keyboard setting that start-up sends.
    auto* page = reinterpret_cast<std::uint8_t*>(sharedPage);
    page[0x604] = static_cast<std::uint8_t>(Settings().keyboardSetting);
    page[0x605] = static_cast<std::uint8_t>(Settings().keyboardSetting >> 8);
    return {Resolve, nullptr};
}

}  // namespace dll_cases
