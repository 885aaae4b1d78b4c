// The functions of the emulated core library (coredll.dll) and QZlib.dll,
// each under the name, with the signature, that the system's API reference
// gives it: every function the device DLLs import (device/coredll.def,
// device/QZlib.def), and OutputDebugStringW, which only their debug variant
// imports. exports.h lists them for the loader.
//
// Each is the system call over the emulation's own functions (host/, the
// same ones that the Linux build's platform layer calls), with the system's
// semantics translated: wide names narrowed, handles checked against those
// given out, and what the system documents for its own objects (a named
// event created again, an interrupt bound twice) answered here. A call or an
// argument it cannot answer as the system would is refused (refusals.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/coredll/system_types.h"

namespace coredll::system {

// ---------------------------------------------------------------- errors
Word CORE_SYSTEM_API GetLastError();
void CORE_SYSTEM_API SetLastError(Word code);

// ---------------------------------------------------------------- events and waits
Handle CORE_SYSTEM_API CreateEventW(void* attributes, Bool manualReset, Bool initialState,
                                    const WideChar* name);
Bool CORE_SYSTEM_API EventModify(Handle event, Word operation);
Word CORE_SYSTEM_API WaitForSingleObject(Handle object, Word milliseconds);

// ---------------------------------------------------------------- time
Word CORE_SYSTEM_API GetTickCount();

// ---------------------------------------------------------------- threads
using ThreadStartRoutine = Word(CORE_SYSTEM_API*)(void* parameter);
Handle CORE_SYSTEM_API CreateThread(void* attributes, Word stackSize, ThreadStartRoutine start,
                                    void* parameter, Word flags, Word* threadId);
Bool CORE_SYSTEM_API CeSetThreadPriority(Handle thread, std::int32_t priority);

// ---------------------------------------------------------------- interrupts
Bool CORE_SYSTEM_API InterruptInitialize(Word sysIntr, Handle event, void* data, Word size);
void CORE_SYSTEM_API InterruptDone(Word sysIntr);

// ---------------------------------------------------------------- devices
Handle CORE_SYSTEM_API CreateFileW(const WideChar* name, Word access, Word shareMode,
                                   void* attributes, Word disposition, Word flags,
                                   Handle templateFile);
Bool CORE_SYSTEM_API DeviceIoControl(Handle device, Word code, void* in, Word inSize, void* out,
                                     Word outSize, Word* bytesReturned, void* overlapped);
Bool CORE_SYSTEM_API CloseHandle(Handle object);

// ---------------------------------------------------------------- registry
std::int32_t CORE_SYSTEM_API RegOpenKeyExW(Handle key, const WideChar* subKey, Word options,
                                           Word access, Handle* opened);
std::int32_t CORE_SYSTEM_API RegQueryValueExW(Handle key, const WideChar* name, Word* reserved,
                                              Word* type, std::uint8_t* data, Word* size);
std::int32_t CORE_SYSTEM_API RegCloseKey(Handle key);

// ---------------------------------------------------------------- display
Handle CORE_SYSTEM_API GetDC(Handle window);
std::int32_t CORE_SYSTEM_API ReleaseDC(Handle window, Handle context);
std::int32_t CORE_SYSTEM_API ExtEscape(Handle context, std::int32_t escape, std::int32_t inSize,
                                       const char* in, std::int32_t outSize, char* out);

// ---------------------------------------------------------------- windows
Handle CORE_SYSTEM_API FindWindowW(const WideChar* className, const WideChar* windowName);
Bool CORE_SYSTEM_API PostMessageW(Handle window, Word message, Word wParam, std::int32_t lParam);

// ---------------------------------------------------------------- remote access (ordinal 353)
Word CORE_SYSTEM_API RasEnumConnections(void* connections, Word* size, Word* count);

// ---------------------------------------------------------------- the C library's share
// towlower is ordinal 194. On the device its characters are 16 bits wide.
std::uint16_t towlower(std::uint16_t character);
void* memcpy(void* to, const void* from, std::size_t size);
void* memset(void* to, int byte, std::size_t size);
std::int32_t CORE_SYSTEM_API InterlockedCompareExchange(std::int32_t* target, std::int32_t exchange,
                                                        std::int32_t comparand);

// ---------------------------------------------------------------- debug output
void CORE_SYSTEM_API OutputDebugStringW(const WideChar* text);

// ---------------------------------------------------------------- QZlib.dll
std::int32_t VACopy(void** window, Word kernelAddress, Word size, Word protection);
std::int32_t GetCedarThreadPriority(const char* keyPath, Word* priority);

}  // namespace coredll::system
