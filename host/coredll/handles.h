// The handles the emulated core library gave out, each with the kind of
// object it stands for. They are the emulation's own handles (host/), passed
// through unchanged; this record only says which of them a call may take.
#pragma once

#include "host/coredll/system_types.h"

namespace coredll {

enum class HandleKind { Event, Thread, Device, RegistryKey, DisplayContext };

// A handle of this kind, given out by a call.
void IssueHandle(Handle handle, HandleKind kind);
// A closed handle: no call may take it again.
void WithdrawHandle(Handle handle);
// Whether this handle was given out with this kind and is still open.
bool HandleIs(Handle handle, HandleKind kind);

// The check a call makes of a handle argument of this kind. NULL and
// INVALID_HANDLE_VALUE are the system's "no object": the call goes on, and
// the emulation behind it fails it as the system does. Any other value that
// stands for no open object of the kind (a closed handle, one of another
// kind, a made-up one) is refused, naming the call.
void CheckHandle(const char* call, Handle handle, HandleKind kind);

// The kind as messages name it: "an event".
const char* HandleKindName(HandleKind kind);

}  // namespace coredll
