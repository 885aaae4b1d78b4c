// The rest of the platform interface on the handheld: devices, the registry,
// the display, windows, the remote-access enumeration and the one-character
// conversion. Each function is one system call with its arguments and result
// converted: names widened, the interface's 32-bit words passed through the
// system's DWORDs, handles cast to the system's handle types.

#include <cstdint>
#include <cwctype>

#include "device/system.h"
#include "device/wide_name.h"
#include "platform/platform.h"

// The interface's constants are the system's own values.
static_assert(platform::kAccessReadWrite == (GENERIC_READ | GENERIC_WRITE));
static_assert(platform::kShareReadWrite == (FILE_SHARE_READ | FILE_SHARE_WRITE));
static_assert(platform::kOpenExisting == OPEN_EXISTING);
static_assert(platform::kDeviceFlags == FILE_FLAG_WRITE_THROUGH);
// OpenRegistryKey and QueryRegistryValue return the system's status unmapped, so a comparison with
// kRegistryOk holds only while this equality does.
static_assert(platform::kRegistryOk == ERROR_SUCCESS);

namespace device {
namespace {

HKEY RootKey(platform::RegistryRoot root)
{
    switch (root) {
        case platform::RegistryRoot::CurrentUser:
            return HKEY_CURRENT_USER;
        case platform::RegistryRoot::LocalMachine:
            return HKEY_LOCAL_MACHINE;
    }
    // Reached only by a value outside the two enumerators; the open call then gets a null root.
    return nullptr;
}

}  // namespace
}  // namespace device

namespace platform {

// ---------------------------------------------------------------- devices

Handle OpenDevice(const char* name, std::uint32_t access, std::uint32_t shareMode,
                  std::uint32_t disposition, std::uint32_t flags)
{
    device::WideName wideName(name);
    // WideName counts a null name as valid, since other calls accept "none". A device open needs a
    // name, so null is refused here as well.
    if (!wideName.valid || wideName.text == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return kInvalidHandle;
    }
    HANDLE opened =
        CreateFileW(wideName.text, access, shareMode, nullptr, disposition, flags, nullptr);
    // Callers such as ReportMode compare with kInvalidHandle alone, so the system's failure value
    // is translated here. A failed open is not a null handle.
    return opened == INVALID_HANDLE_VALUE ? kInvalidHandle : opened;
}

bool DeviceControl(Handle device, std::uint32_t code, const void* in, std::uint32_t inSize,
                   void* out, std::uint32_t outSize, std::uint32_t* bytesReturned)
{
    // The system writes the count whether or not the caller wants it.
    DWORD returned = bytesReturned ? *bytesReturned : 0;
    // The input is only cast to fit the system's signature. The null last argument asks for no
    // overlapped operation, so the address of the local count is not needed after the call
    // returns.
    BOOL ok = DeviceIoControl(static_cast<HANDLE>(device), code, const_cast<void*>(in), inSize, out,
                              outSize, &returned, nullptr);
    // Copied back on failure too. The local started from the caller's value, so a call that writes
    // no count leaves that value as it was.
    if (bytesReturned)
        *bytesReturned = static_cast<std::uint32_t>(returned);
    return ok != FALSE;
}

bool CloseDevice(Handle device)
{
    return CloseHandle(static_cast<HANDLE>(device)) != FALSE;
}

// ---------------------------------------------------------------- registry

std::int32_t OpenRegistryKey(RegistryRoot root, const char* path, std::uint32_t options,
                             std::uint32_t access, Handle* key)
{
    // The terminator needs a place in the buffer too: with MAX_PATH at 260, a path of 259
    // characters fits and one of 260 is refused.
    device::WideName widePath(path);
    // Registry calls report errors through their return value, so the last-error code is not set
    // here, unlike in OpenDevice.
    if (!widePath.valid || key == nullptr)
        return ERROR_INVALID_PARAMETER;
    HKEY opened = nullptr;
    LONG status = RegOpenKeyExW(device::RootKey(root), widePath.text, options, access, &opened);
    // On failure the caller's handle keeps its old value, so the status must be checked before the
    // key is used.
    if (status == ERROR_SUCCESS)
        *key = opened;
    return static_cast<std::int32_t>(status);
}

std::int32_t QueryRegistryValue(Handle key, const char* name, std::uint32_t* type, void* data,
                                std::uint32_t* size)
{
    device::WideName wideName(name);
    if (!wideName.valid)
        return ERROR_INVALID_PARAMETER;
    DWORD valueType = type ? *type : 0;
    // The size works both ways: the capacity of data in bytes going in, the size of the value
    // coming out.
    DWORD valueSize = size ? *size : 0;
    // Only the name is converted. The value's bytes arrive as the registry holds them, so string
    // data stays wide.
    LONG status = RegQueryValueExW(static_cast<HKEY>(key), wideName.text, nullptr,
                                   type ? &valueType : nullptr, static_cast<BYTE*>(data),
                                   size ? &valueSize : nullptr);
    if (type)
        *type = static_cast<std::uint32_t>(valueType);
    // Written back whatever the status, because a buffer that is too small also yields a useful
    // size: a capacity of 4 for a 10-byte value gives ERROR_MORE_DATA and 10.
    if (size)
        *size = static_cast<std::uint32_t>(valueSize);
    return static_cast<std::int32_t>(status);
}

std::int32_t CloseRegistryKey(Handle key)
{
    return static_cast<std::int32_t>(RegCloseKey(static_cast<HKEY>(key)));
}

// ---------------------------------------------------------------- display

Handle GetDisplayContext()
{
    // The device context of a null window is the whole display's.
    return GetDC(nullptr);
}

void ReleaseDisplayContext(Handle context)
{
    // The null window matches the one GetDisplayContext passed to GetDC.
    ReleaseDC(nullptr, static_cast<HDC>(context));
}

std::int32_t DisplayEscape(Handle context, std::uint32_t escape, std::uint32_t inSize,
                           const void* in, std::uint32_t outSize, void* out)
{
    // Escape codes above 0x7FFFFFFF turn negative as int but keep their bits: 0xC0230004 is passed
    // as -1071448060. The result is returned as it is, and callers take a negative one as failure.
    return ExtEscape(static_cast<HDC>(context), static_cast<int>(escape), static_cast<int>(inSize),
                     static_cast<const char*>(in), static_cast<int>(outSize),
                     static_cast<char*>(out));
}

// ---------------------------------------------------------------- windows

Handle FindWindowByName(const char* className, const char* windowName)
{
    device::WideName wideClass(className);
    device::WideName wideWindow(windowName);
    // A null name passes this test and acts as a wildcard in the search; only a name that cannot
    // be widened is refused.
    if (!wideClass.valid || !wideWindow.valid) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return FindWindowW(wideClass.text, wideWindow.text);
}

bool PostWindowMessage(Handle window, std::uint32_t message, std::uintptr_t wParam,
                       std::intptr_t lParam)
{
    // Posting queues the message and returns without waiting for the window to handle it, so key
    // translation is not held up by the window's thread.
    return PostMessageW(static_cast<HWND>(window), message, wParam, lParam) != FALSE;
}

// ---------------------------------------------------------------- remote access

std::uint32_t EnumerateRemoteAccessConnections(void* buffer, std::uint32_t* size,
                                               std::uint32_t* count)
{
    if (size == nullptr || count == nullptr)
        return ERROR_INVALID_PARAMETER;
    // The size is in bytes, not records: CountRemoteAccessConnections passes 520 for ten records
    // of 52. Both words are copied back even when the call fails, so a count that started at 0
    // stays 0 unless the system writes it.
    DWORD bufferSize = *size;
    DWORD connections = *count;
    DWORD status = RasEnumConnections(buffer, &bufferSize, &connections);
    *size = static_cast<std::uint32_t>(bufferSize);
    *count = static_cast<std::uint32_t>(connections);
    return static_cast<std::uint32_t>(status);
}

// ---------------------------------------------------------------- characters

// The C library's lower-casing of one wide character, which the core library
// carries.
std::uint16_t ConvertCharacter(std::uint16_t character)
{
    // A character without a lower-case form comes back unchanged; 'A' (0x41) becomes 'a' (0x61).
    return static_cast<std::uint16_t>(towlower(character));
}

}  // namespace platform
