// The handheld system's types and constants, as its API reference documents
// them and as the device DLLs pass them: 32-bit words, handles, and wide
// characters of 16 bits (UTF-16 code units).
#pragma once

#include <cstdint>

// The system's own functions are called in its convention: on 32-bit x86 the
// called function pops its arguments (stdcall); on ARM it is the C one. The
// C library's functions that the core library carries (memcpy, memset,
// towlower) keep the C convention everywhere.
#if defined(__i386__)
#define CORE_SYSTEM_API __attribute__((stdcall))
#else
#define CORE_SYSTEM_API
#endif

namespace coredll {

using Word = std::uint32_t;  // DWORD, UINT
using Bool = std::int32_t;   // BOOL: 0 is false
using WideChar = char16_t;   // WCHAR
using Handle = void*;        // HANDLE, HKEY, HDC, HWND

inline constexpr Bool kTrue = 1;
inline constexpr Bool kFalse = 0;

// The value a failed CreateFileW returns; NULL is "none" for every other call.
inline Handle const kInvalidHandleValue = reinterpret_cast<Handle>(~std::uintptr_t{0});

// The longest name the system takes, in characters, its NUL not counted.
inline constexpr std::uint32_t kMaxPath = 260;

// ---------------------------------------------------------------- last-error codes
inline constexpr Word kErrorSuccess = 0;
inline constexpr Word kErrorAlreadyExists = 183;

// ---------------------------------------------------------------- events and waits
// The operations of EventModify.
inline constexpr Word kEventPulse = 1;
inline constexpr Word kEventReset = 2;
inline constexpr Word kEventSet = 3;

// ---------------------------------------------------------------- devices
inline constexpr Word kGenericRead = 0x80000000;
inline constexpr Word kGenericWrite = 0x40000000;
inline constexpr Word kFileShareRead = 0x1;
inline constexpr Word kFileShareWrite = 0x2;
inline constexpr Word kOpenExisting = 3;
inline constexpr Word kFileFlagWriteThrough = 0x80000000;

// ---------------------------------------------------------------- registry
// The predefined keys a path is opened under.
inline constexpr std::uintptr_t kHkeyCurrentUser = 0x80000001;
inline constexpr std::uintptr_t kHkeyLocalMachine = 0x80000002;

// ---------------------------------------------------------------- memory
// Page protections that VirtualCopy, under QZlib's VACopy, takes.
inline constexpr Word kPageReadWrite = 0x04;
inline constexpr Word kPageNoCache = 0x200;

// ---------------------------------------------------------------- remote access
// The handheld's RASCONN: its size word, the connection's handle and an entry
// name of 21 characters, 52 bytes in all. The caller sets the first record's
// size word.
inline constexpr Word kRasConnectionSize = 52;
inline constexpr Word kRasEntryNameCharacters = 21;

}  // namespace coredll
