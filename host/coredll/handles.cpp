// The handles given out.

#include "host/coredll/handles.h"

#include <map>
#include <mutex>

#include "host/coredll/refusals.h"

namespace coredll {
namespace {

// Records which handles are open and of what kind, in one process-wide map behind a mutex.
// IssueHandle and WithdrawHandle change the map; HandleIs and CheckHandle read it through
// FindHandle, which copies the kind out and drops the lock before they compare or refuse. An
// answer therefore holds only for the moment of the lookup.
struct IssuedHandles {
    std::mutex mutex;  // the driver's threads call in; never held across a call into the emulation
    std::map<Handle, HandleKind> open;
};

IssuedHandles& Issued()
{
    // Never destroyed: the driver's thread may still call in at exit.
    static IssuedHandles* const issued = new IssuedHandles;
    return *issued;
}

// The kind of an open handle, if it is one.
bool FindHandle(Handle handle, HandleKind& kind)
{
    IssuedHandles& issued = Issued();
    std::lock_guard lock(issued.mutex);
    auto found = issued.open.find(handle);
    if (found == issued.open.end())
        return false;
    kind = found->second;
    return true;
}

}  // namespace

// Issuing a handle that is already open overwrites its kind and adds no second entry, so a single
// withdrawal removes it however often it was issued.
void IssueHandle(Handle handle, HandleKind kind)
{
    IssuedHandles& issued = Issued();
    std::lock_guard lock(issued.mutex);
    issued.open[handle] = kind;
}

// Withdrawing a handle that is not in the map does nothing.
void WithdrawHandle(Handle handle)
{
    IssuedHandles& issued = Issued();
    std::lock_guard lock(issued.mutex);
    issued.open.erase(handle);
}

bool HandleIs(Handle handle, HandleKind kind)
{
    HandleKind found{};
    return FindHandle(handle, found) && found == kind;
}

void CheckHandle(const char* call, Handle handle, HandleKind kind)
{
    if (handle == nullptr || handle == kInvalidHandleValue)
        return;
    HandleKind found{};
    // Refuse does not return, so past this test the kind has been filled in.
    if (!FindHandle(handle, found))
        Refuse(call, "handle " + HexWord(reinterpret_cast<std::uintptr_t>(handle)) +
                         " is no open object of the system's (" + HandleKindName(kind) +
                         " was expected)");
    if (found != kind)
        Refuse(call, "handle " + HexWord(reinterpret_cast<std::uintptr_t>(handle)) + " is " +
                         HandleKindName(found) + ", not " + HandleKindName(kind));
}

const char* HandleKindName(HandleKind kind)
{
    switch (kind) {
        case HandleKind::Event:
            return "an event";
        case HandleKind::Thread:
            return "a thread";
        case HandleKind::Device:
            return "an open device";
        case HandleKind::RegistryKey:
            return "an open registry key";
        case HandleKind::DisplayContext:
            return "a display context";
    }
    // Reached only by a value outside the enumerators; the switch has no default, which lets a
    // compiler warn about an unhandled kind.
    return "an object";
}

}  // namespace coredll
