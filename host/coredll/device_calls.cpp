// Devices by name: opened, sent control codes and closed, over the platform
// functions of the emulation (host/platform_services.cpp). CloseHandle
// closes the other kinds of handle too.

#include <string>

#include "host/coredll/calls.h"
#include "host/coredll/handles.h"
#include "host/coredll/names.h"
#include "host/coredll/refusals.h"
#include "platform/platform.h"

namespace coredll::system {
namespace {

constexpr Word kAccessBits = kGenericRead | kGenericWrite;
constexpr Word kShareBits = kFileShareRead | kFileShareWrite;

// A buffer and its size: a size with no buffer, or one larger than the
// system takes, is refused.
void CheckBuffer(const char* call, const char* what, const void* buffer, Word size)
{
    if (buffer == nullptr && size != 0)
        Refuse(call,
               std::string(what) + " is NULL with a size of " + std::to_string(size) + " bytes");
    if (size > 0x7FFFFFFF)
        Refuse(call, std::string(what) + "'s size " + HexWord(size) + " does not fit");
}

}  // namespace

// A device is opened existing, for reading and writing as asked; the
// emulation's devices take every share mode and flag the system offers for
// them.
Handle CORE_SYSTEM_API CreateFileW(const WideChar* name, Word access, Word shareMode,
                                   void* attributes, Word disposition, Word flags,
                                   Handle templateFile)
{
    std::optional<std::string> narrow = ReadWideName("CreateFileW", "the device's name", name);
    if (!narrow)
        Refuse("CreateFileW", "no name");
    if ((access & ~kAccessBits) != 0)
        Refuse("CreateFileW", "access " + HexWord(access) +
                                  ": GENERIC_READ and GENERIC_WRITE are emulated, nothing else");
    if ((shareMode & ~kShareBits) != 0)
        Refuse("CreateFileW", "share mode " + HexWord(shareMode) +
                                  ": FILE_SHARE_READ and FILE_SHARE_WRITE are emulated");
    if (attributes != nullptr)
        Refuse("CreateFileW", "security attributes: the system takes none");
    if (disposition != kOpenExisting)
        Refuse("CreateFileW", "disposition " + std::to_string(disposition) +
                                  ": a device is opened OPEN_EXISTING (3)");
    if ((flags & ~kFileFlagWriteThrough) != 0)
        Refuse("CreateFileW",
               "flags " + HexWord(flags) + ": FILE_FLAG_WRITE_THROUGH is emulated, nothing else");
    if (templateFile != nullptr)
        Refuse("CreateFileW", "a template file: the system takes none");

    Handle device = platform::OpenDevice(narrow->c_str(), access, shareMode, disposition, flags);
    if (device == platform::kInvalidHandle)
        return kInvalidHandleValue;
    IssueHandle(device, HandleKind::Device);
    return device;
}

// A handle that stands for no device still reaches the emulation, whose SPI
// driver notes a key-code read that found none.
Bool CORE_SYSTEM_API DeviceIoControl(Handle device, Word code, void* in, Word inSize, void* out,
                                     Word outSize, Word* bytesReturned, void* overlapped)
{
    CheckHandle("DeviceIoControl", device, HandleKind::Device);
    CheckBuffer("DeviceIoControl", "the input buffer", in, inSize);
    CheckBuffer("DeviceIoControl", "the output buffer", out, outSize);
    if (overlapped != nullptr)
        Refuse("DeviceIoControl", "an OVERLAPPED block: the system's devices answer at once");
    return platform::DeviceControl(device, code, in, inSize, out, outSize, bytesReturned) ? kTrue
                                                                                          : kFalse;
}

// The emulation keeps its events and threads for the life of the process; a
// closed handle of theirs is only withdrawn, so that no call takes it again.
Bool CORE_SYSTEM_API CloseHandle(Handle object)
{
    if (HandleIs(object, HandleKind::Event) || HandleIs(object, HandleKind::Thread)) {
        WithdrawHandle(object);
        return kTrue;
    }
    CheckHandle("CloseHandle", object, HandleKind::Device);
    bool closed = platform::CloseDevice(object);
    if (closed)
        WithdrawHandle(object);
    return closed ? kTrue : kFalse;
}

}  // namespace coredll::system
