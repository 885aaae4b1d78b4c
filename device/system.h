// The handheld's system API as the device layer calls it.
//
// What the handheld's system shares with the desktop one comes from the Win32
// headers. The calls only the handheld has are declared here, once, with the
// signatures its API reference documents; all of them live in the core
// library, coredll.dll. The system is Unicode-only: every name it takes is a
// wide string, so only the ...W forms are used.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

extern "C" {

// ---------------------------------------------------------------- events
// The handheld's kernel has one call for setting, resetting and pulsing an
// event; SetEvent, ResetEvent and PulseEvent are only names for it there.
BOOL WINAPI EventModify(HANDLE hEvent, DWORD func);

// The operations of EventModify.
#define EVENT_PULSE 1
#define EVENT_RESET 2
#define EVENT_SET 3

// ---------------------------------------------------------------- threads
// Sets a thread's priority on the real-time scale 0..255, 0 the highest.
BOOL WINAPI CeSetThreadPriority(HANDLE hThread, int nPriority);

// ---------------------------------------------------------------- interrupts
// Binds the system interrupt idInt to hEvent and enables it; pvData and
// cbData go to the board's interrupt-enable routine.
BOOL WINAPI InterruptInitialize(DWORD idInt, HANDLE hEvent, LPVOID pvData, DWORD cbData);
// Tells the kernel that the interrupt has been handled, which unmasks it.
VOID WINAPI InterruptDone(DWORD idInt);

// ---------------------------------------------------------------- remote access
// Fills lprasconn with one RASCONN record per active connection and their
// number into *lpcConnections. The handheld's RASCONN is not the desktop's
// (its entry name holds 21 characters, 52 bytes in all), so the records are
// passed through untyped.
DWORD WINAPI RasEnumConnections(LPVOID lprasconn, LPDWORD lpcb, LPDWORD lpcConnections);

}  // extern "C"
