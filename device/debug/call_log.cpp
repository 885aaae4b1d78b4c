// The debug variant's log of system calls. Every call of the system API that
// the DLL makes (the device layer's, and the driver's own of QZlib) goes
// through a wrapper here, which the linker puts in its place (--wrap): the
// wrapper makes the call, then writes one line to the system's debug output,
// the call with its arguments and its result, and what it wrote back.
//
//     CreateFileW("SPI1:", 0xC0000000, 3, NULL, 3, 0x80000000, NULL) = 0x00456A18
//     DeviceIoControl(0x00456A18, 0xC8010004, [90], 1, 0x1000FD40, 16, 0x1000FD3C, NULL) = 1;
//     returned 1: [31]
//
// Handles, pointers and codes are words in hexadecimal, NULL for a null
// pointer; sizes, counts, priorities and time-outs are decimal; names are
// quoted; an input buffer shows its bytes. The compiler's own calls (memcpy,
// memset, the compare-exchange) are not logged. Writing a line keeps the
// caller's last-error code.

#include <cwctype>

#include "device/system.h"
#include "platform/qzlib.h"

// The system's functions themselves, under the names the linker gives them
// beside the wrappers.
extern "C" {
DWORD WINAPI __real_GetLastError();
void WINAPI __real_SetLastError(DWORD code);
HANDLE WINAPI __real_CreateEventW(LPSECURITY_ATTRIBUTES attributes, BOOL manualReset,
                                  BOOL initialState, LPCWSTR name);
BOOL WINAPI __real_EventModify(HANDLE event, DWORD operation);
DWORD WINAPI __real_WaitForSingleObject(HANDLE object, DWORD milliseconds);
DWORD WINAPI __real_GetTickCount();
HANDLE WINAPI __real_CreateThread(LPSECURITY_ATTRIBUTES attributes, SIZE_T stackSize,
                                  LPTHREAD_START_ROUTINE start, LPVOID parameter, DWORD flags,
                                  LPDWORD threadId);
BOOL WINAPI __real_CeSetThreadPriority(HANDLE thread, int priority);
BOOL WINAPI __real_InterruptInitialize(DWORD sysIntr, HANDLE event, LPVOID data, DWORD size);
VOID WINAPI __real_InterruptDone(DWORD sysIntr);
HANDLE WINAPI __real_CreateFileW(LPCWSTR name, DWORD access, DWORD shareMode,
                                 LPSECURITY_ATTRIBUTES attributes, DWORD disposition, DWORD flags,
                                 HANDLE templateFile);
BOOL WINAPI __real_DeviceIoControl(HANDLE device, DWORD code, LPVOID in, DWORD inSize, LPVOID out,
                                   DWORD outSize, LPDWORD returned, LPOVERLAPPED overlapped);
BOOL WINAPI __real_CloseHandle(HANDLE object);
LONG WINAPI __real_RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD options, REGSAM access,
                                 PHKEY opened);
LONG WINAPI __real_RegQueryValueExW(HKEY key, LPCWSTR name, LPDWORD reserved, LPDWORD type,
                                    LPBYTE data, LPDWORD size);
LONG WINAPI __real_RegCloseKey(HKEY key);
HDC WINAPI __real_GetDC(HWND window);
int WINAPI __real_ReleaseDC(HWND window, HDC context);
int WINAPI __real_ExtEscape(HDC context, int escape, int inSize, LPCSTR in, int outSize, LPSTR out);
HWND WINAPI __real_FindWindowW(LPCWSTR className, LPCWSTR windowName);
BOOL WINAPI __real_PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
DWORD WINAPI __real_RasEnumConnections(LPVOID connections, LPDWORD size, LPDWORD count);
wint_t __real_towlower(wint_t character);
std::int32_t __real_VACopy(void** window, std::uint32_t kernelAddress, std::uint32_t size,
                           std::uint32_t protection);
std::int32_t __real_GetCedarThreadPriority(const char* keyPath, std::uint32_t* priority);
}

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// One line, built on the stack: nothing is allocated and no C library is
// called. Arguments are separated as they are added.
class Line {
public:
    explicit Line(const char* call) { Add(call).Add("("); }

    Line& Hex(DWORD value) { return Next().HexWord(value); }
    Line& Decimal(long value) { return Next().DecimalNumber(value); }
    Line& Pointer(const volatile void* pointer)
    {
        Next();
        auto value = static_cast<DWORD>(reinterpret_cast<UINT_PTR>(pointer));
        return value == 0 ? Add("NULL") : HexWord(value);
    }
    Line& Name(const wchar_t* name)
    {
        Next();
        if (name == nullptr)
            return Add("NULL");
        Put('"');
        while (*name != 0)
            Put(*name++);
        Put('"');
        return *this;
    }
    Line& Name(const char* name)
    {
        Next();
        return name == nullptr ? Add("NULL") : Add("\"").Add(name).Add("\"");
    }
    Line& Bytes(const void* buffer, DWORD size) { return Next().ByteList(buffer, size); }
    // A word the caller spelt by its name.
    Line& Word(const char* name) { return Next().Add(name); }

    // The result, after the arguments.
    Line& Result(DWORD value, bool hex = false)
    {
        Add(") = ");
        return hex ? HexWord(value) : DecimalNumber(static_cast<long>(value));
    }
    Line& ResultPointer(const volatile void* pointer)
    {
        Add(") = ");
        arguments_ = 0;
        return Pointer(pointer);
    }
    Line& ResultWord(const char* name) { return Add(") = ").Add(name); }
    // What the call wrote back: "; returned 1: [31]".
    Line& Then(const char* what)
    {
        Add(arguments_ == kAfterResult ? ", " : "; ").Add(what);
        arguments_ = kAfterResult;
        return *this;
    }
    Line& ThenNumber(const char* what, long value)
    {
        return Then(what).Add(" ").DecimalNumber(value);
    }
    Line& ThenHex(const char* what, DWORD value) { return Then(what).Add(" ").HexWord(value); }
    Line& ThenBytes(const void* buffer, DWORD size) { return Add(": ").ByteList(buffer, size); }

    // A call without a result.
    void WriteWithoutResult()
    {
        Add(")");
        Write();
    }
    void Write()
    {
        DWORD lastError = __real_GetLastError();
        text_[length_] = '\r';
        text_[length_ + 1] = '\n';
        text_[length_ + 2] = 0;
        OutputDebugStringW(text_);
        __real_SetLastError(lastError);
    }

private:
    static constexpr DWORD kMostBytes = 16;
    static constexpr unsigned kRoom = 320;  // characters, with the line end
    static constexpr unsigned kAfterResult = ~0u;

    void Put(wchar_t character)
    {
        if (length_ < kRoom - 3)
            text_[length_++] = character;
    }
    Line& Add(const char* text)
    {
        while (*text != 0)
            Put(static_cast<unsigned char>(*text++));
        return *this;
    }
    Line& Next() { return arguments_++ == 0 ? *this : Add(", "); }
    Line& HexWord(DWORD value)
    {
        Add("0x");
        for (int shift = 28; shift >= 0; shift -= 4)
            Put(static_cast<unsigned char>(kHexDigits[(value >> shift) & 0xF]));
        return *this;
    }
    Line& DecimalNumber(long value)
    {
        char digits[12];
        unsigned count = 0;
        unsigned long magnitude =
            value < 0 ? 0ul - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
        do {
            digits[count++] = static_cast<char>('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude != 0);
        if (value < 0)
            Put('-');
        while (count != 0)
            Put(static_cast<unsigned char>(digits[--count]));
        return *this;
    }
    // At most 16 bytes of a buffer.
    Line& ByteList(const void* buffer, DWORD size)
    {
        if (buffer == nullptr)
            return Add("NULL");
        const auto* bytes = static_cast<const unsigned char*>(buffer);
        Put('[');
        for (DWORD i = 0; i < size && i < kMostBytes; ++i) {
            if (i != 0)
                Put(' ');
            Put(static_cast<unsigned char>(kHexDigits[bytes[i] >> 4]));
            Put(static_cast<unsigned char>(kHexDigits[bytes[i] & 0xF]));
        }
        return Add(size > kMostBytes ? " ...]" : "]");
    }

    wchar_t text_[kRoom];
    unsigned length_ = 0;
    unsigned arguments_ = 0;
};

const char* EventOperation(DWORD operation)
{
    switch (operation) {
        case EVENT_PULSE:
            return "EVENT_PULSE";
        case EVENT_RESET:
            return "EVENT_RESET";
        case EVENT_SET:
            return "EVENT_SET";
    }
    return nullptr;
}

const char* PredefinedKey(HKEY key)
{
    if (key == HKEY_CURRENT_USER)
        return "HKEY_CURRENT_USER";
    if (key == HKEY_LOCAL_MACHINE)
        return "HKEY_LOCAL_MACHINE";
    return nullptr;
}

}  // namespace

extern "C" {

// ---------------------------------------------------------------- errors

DWORD WINAPI __wrap_GetLastError()
{
    DWORD code = __real_GetLastError();
    Line("GetLastError").Result(code).Write();
    return code;
}

void WINAPI __wrap_SetLastError(DWORD code)
{
    __real_SetLastError(code);
    Line("SetLastError").Decimal(static_cast<long>(code)).WriteWithoutResult();
}

// ---------------------------------------------------------------- events and waits

HANDLE WINAPI __wrap_CreateEventW(LPSECURITY_ATTRIBUTES attributes, BOOL manualReset,
                                  BOOL initialState, LPCWSTR name)
{
    HANDLE event = __real_CreateEventW(attributes, manualReset, initialState, name);
    Line("CreateEventW")
        .Pointer(attributes)
        .Decimal(manualReset)
        .Decimal(initialState)
        .Name(name)
        .ResultPointer(event)
        .Write();
    return event;
}

BOOL WINAPI __wrap_EventModify(HANDLE event, DWORD operation)
{
    BOOL done = __real_EventModify(event, operation);
    Line line("EventModify");
    line.Pointer(event);
    if (const char* name = EventOperation(operation))
        line.Word(name);
    else
        line.Decimal(static_cast<long>(operation));
    line.Result(static_cast<DWORD>(done)).Write();
    return done;
}

DWORD WINAPI __wrap_WaitForSingleObject(HANDLE object, DWORD milliseconds)
{
    DWORD result = __real_WaitForSingleObject(object, milliseconds);
    Line line("WaitForSingleObject");
    line.Pointer(object);
    if (milliseconds == INFINITE)
        line.Word("INFINITE");
    else
        line.Decimal(static_cast<long>(milliseconds));
    line.Result(result, result == WAIT_FAILED).Write();
    return result;
}

// ---------------------------------------------------------------- time

DWORD WINAPI __wrap_GetTickCount()
{
    DWORD ticks = __real_GetTickCount();
    Line("GetTickCount").Result(ticks).Write();
    return ticks;
}

// ---------------------------------------------------------------- threads

HANDLE WINAPI __wrap_CreateThread(LPSECURITY_ATTRIBUTES attributes, SIZE_T stackSize,
                                  LPTHREAD_START_ROUTINE start, LPVOID parameter, DWORD flags,
                                  LPDWORD threadId)
{
    HANDLE thread = __real_CreateThread(attributes, stackSize, start, parameter, flags, threadId);
    Line line("CreateThread");
    line.Pointer(attributes)
        .Decimal(static_cast<long>(stackSize))
        .Pointer(reinterpret_cast<const void*>(start))
        .Pointer(parameter)
        .Hex(flags)
        .Pointer(threadId)
        .ResultPointer(thread);
    if (thread != nullptr && threadId != nullptr)
        line.ThenHex("id", *threadId);
    line.Write();
    return thread;
}

BOOL WINAPI __wrap_CeSetThreadPriority(HANDLE thread, int priority)
{
    BOOL done = __real_CeSetThreadPriority(thread, priority);
    Line("CeSetThreadPriority").Pointer(thread).Decimal(priority).Result(done).Write();
    return done;
}

// ---------------------------------------------------------------- interrupts

BOOL WINAPI __wrap_InterruptInitialize(DWORD sysIntr, HANDLE event, LPVOID data, DWORD size)
{
    BOOL done = __real_InterruptInitialize(sysIntr, event, data, size);
    Line("InterruptInitialize")
        .Decimal(static_cast<long>(sysIntr))
        .Pointer(event)
        .Pointer(data)
        .Decimal(static_cast<long>(size))
        .Result(done)
        .Write();
    return done;
}

VOID WINAPI __wrap_InterruptDone(DWORD sysIntr)
{
    __real_InterruptDone(sysIntr);
    Line("InterruptDone").Decimal(static_cast<long>(sysIntr)).WriteWithoutResult();
}

// ---------------------------------------------------------------- devices

HANDLE WINAPI __wrap_CreateFileW(LPCWSTR name, DWORD access, DWORD shareMode,
                                 LPSECURITY_ATTRIBUTES attributes, DWORD disposition, DWORD flags,
                                 HANDLE templateFile)
{
    HANDLE device =
        __real_CreateFileW(name, access, shareMode, attributes, disposition, flags, templateFile);
    Line line("CreateFileW");
    line.Name(name)
        .Hex(access)
        .Decimal(static_cast<long>(shareMode))
        .Pointer(attributes)
        .Decimal(static_cast<long>(disposition))
        .Hex(flags)
        .Pointer(templateFile);
    if (device == INVALID_HANDLE_VALUE)
        line.ResultWord("INVALID_HANDLE_VALUE");
    else
        line.ResultPointer(device);
    line.Write();
    return device;
}

BOOL WINAPI __wrap_DeviceIoControl(HANDLE device, DWORD code, LPVOID in, DWORD inSize, LPVOID out,
                                   DWORD outSize, LPDWORD returned, LPOVERLAPPED overlapped)
{
    BOOL done =
        __real_DeviceIoControl(device, code, in, inSize, out, outSize, returned, overlapped);
    Line line("DeviceIoControl");
    line.Pointer(device)
        .Hex(code)
        .Bytes(in, inSize)
        .Decimal(static_cast<long>(inSize))
        .Pointer(out)
        .Decimal(static_cast<long>(outSize))
        .Pointer(returned)
        .Pointer(overlapped)
        .Result(static_cast<DWORD>(done));
    if (done && returned != nullptr) {
        line.ThenNumber("returned", static_cast<long>(*returned));
        if (out != nullptr && *returned != 0)
            line.ThenBytes(out, *returned < outSize ? *returned : outSize);
    }
    line.Write();
    return done;
}

BOOL WINAPI __wrap_CloseHandle(HANDLE object)
{
    BOOL done = __real_CloseHandle(object);
    Line("CloseHandle").Pointer(object).Result(static_cast<DWORD>(done)).Write();
    return done;
}

// ---------------------------------------------------------------- registry

LONG WINAPI __wrap_RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD options, REGSAM access,
                                 PHKEY opened)
{
    LONG status = __real_RegOpenKeyExW(key, subKey, options, access, opened);
    Line line("RegOpenKeyExW");
    if (const char* name = PredefinedKey(key))
        line.Word(name);
    else
        line.Pointer(key);
    line.Name(subKey)
        .Decimal(static_cast<long>(options))
        .Hex(access)
        .Pointer(opened)
        .Result(static_cast<DWORD>(status));
    if (status == ERROR_SUCCESS && opened != nullptr)
        line.ThenHex("key", static_cast<DWORD>(reinterpret_cast<UINT_PTR>(*opened)));
    line.Write();
    return status;
}

LONG WINAPI __wrap_RegQueryValueExW(HKEY key, LPCWSTR name, LPDWORD reserved, LPDWORD type,
                                    LPBYTE data, LPDWORD size)
{
    LONG status = __real_RegQueryValueExW(key, name, reserved, type, data, size);
    Line line("RegQueryValueExW");
    line.Pointer(key).Name(name).Pointer(reserved).Pointer(type).Pointer(data).Pointer(size).Result(
        static_cast<DWORD>(status));
    if (type != nullptr)
        line.ThenNumber("type", static_cast<long>(*type));
    if (size != nullptr)
        line.ThenNumber("size", static_cast<long>(*size));
    if (status == ERROR_SUCCESS && data != nullptr && size != nullptr)
        line.ThenBytes(data, *size);
    line.Write();
    return status;
}

LONG WINAPI __wrap_RegCloseKey(HKEY key)
{
    LONG status = __real_RegCloseKey(key);
    Line("RegCloseKey").Pointer(key).Result(static_cast<DWORD>(status)).Write();
    return status;
}

// ---------------------------------------------------------------- display

HDC WINAPI __wrap_GetDC(HWND window)
{
    HDC context = __real_GetDC(window);
    Line("GetDC").Pointer(window).ResultPointer(context).Write();
    return context;
}

int WINAPI __wrap_ReleaseDC(HWND window, HDC context)
{
    int released = __real_ReleaseDC(window, context);
    Line("ReleaseDC").Pointer(window).Pointer(context).Result(static_cast<DWORD>(released)).Write();
    return released;
}

int WINAPI __wrap_ExtEscape(HDC context, int escape, int inSize, LPCSTR in, int outSize, LPSTR out)
{
    int result = __real_ExtEscape(context, escape, inSize, in, outSize, out);
    Line line("ExtEscape");
    line.Pointer(context)
        .Hex(static_cast<DWORD>(escape))
        .Decimal(inSize)
        .Bytes(in, static_cast<DWORD>(inSize))
        .Decimal(outSize)
        .Pointer(out)
        .Result(static_cast<DWORD>(result));
    if (result > 0 && out != nullptr && outSize > 0)
        line.Then("out").ThenBytes(out, static_cast<DWORD>(outSize));
    line.Write();
    return result;
}

// ---------------------------------------------------------------- windows

HWND WINAPI __wrap_FindWindowW(LPCWSTR className, LPCWSTR windowName)
{
    HWND window = __real_FindWindowW(className, windowName);
    Line("FindWindowW").Name(className).Name(windowName).ResultPointer(window).Write();
    return window;
}

BOOL WINAPI __wrap_PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    BOOL done = __real_PostMessageW(window, message, wParam, lParam);
    Line("PostMessageW")
        .Pointer(window)
        .Hex(message)
        .Hex(static_cast<DWORD>(wParam))
        .Hex(static_cast<DWORD>(lParam))
        .Result(static_cast<DWORD>(done))
        .Write();
    return done;
}

// ---------------------------------------------------------------- remote access

DWORD WINAPI __wrap_RasEnumConnections(LPVOID connections, LPDWORD size, LPDWORD count)
{
    DWORD status = __real_RasEnumConnections(connections, size, count);
    Line line("RasEnumConnections");
    line.Pointer(connections).Pointer(size).Pointer(count).Result(status);
    if (size != nullptr)
        line.ThenNumber("size", static_cast<long>(*size));
    if (count != nullptr)
        line.ThenNumber("connections", static_cast<long>(*count));
    line.Write();
    return status;
}

// ---------------------------------------------------------------- characters

wint_t __wrap_towlower(wint_t character)
{
    wint_t lowered = __real_towlower(character);
    Line("towlower").Hex(character).Result(lowered, true).Write();
    return lowered;
}

// ---------------------------------------------------------------- QZlib

std::int32_t __wrap_VACopy(void** window, std::uint32_t kernelAddress, std::uint32_t size,
                           std::uint32_t protection)
{
    std::int32_t done = __real_VACopy(window, kernelAddress, size, protection);
    Line line("VACopy");
    line.Pointer(window)
        .Hex(kernelAddress)
        .Decimal(static_cast<long>(size))
        .Hex(protection)
        .Result(static_cast<DWORD>(done));
    if (done != 0 && window != nullptr)
        line.ThenHex("window", static_cast<DWORD>(reinterpret_cast<UINT_PTR>(*window)));
    line.Write();
    return done;
}

std::int32_t __wrap_GetCedarThreadPriority(const char* keyPath, std::uint32_t* priority)
{
    std::int32_t found = __real_GetCedarThreadPriority(keyPath, priority);
    Line line("GetCedarThreadPriority");
    line.Name(keyPath).Pointer(priority).Result(static_cast<DWORD>(found));
    if (found != 0 && priority != nullptr)
        line.ThenNumber("priority", static_cast<long>(*priority));
    line.Write();
    return found;
}

}  // extern "C"
