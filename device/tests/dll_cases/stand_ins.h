// The handheld's core library and QZlib as far as the driver DLLs import
// them, played by the test: each stand-in records its call in the call log
// and answers as the case needs, from the settings below. Windows mapped
// with VACopy are buffers of the test.
#pragma once

#include <cstdint>

#include "peloader/loader.h"

namespace dll_cases {

// Handles the stand-ins give out.
inline constexpr std::uint32_t kEventHandle = 0xE7E70001;
inline constexpr std::uint32_t kSpiHandle = 0x5B100001;
inline constexpr std::uint32_t kThreadHandle = 0x7D000001;
inline constexpr std::uint32_t kRegistryKeyHandle = 0x4E600001;

// How the stand-ins answer.
struct StandInSettings {
    // The last-error code of the one thread that runs the cases.
    std::uint32_t lastError = 0;
    // NRDkbswitch under HKEY_CURRENT_USER\SOFTWARE\QZ; a negative value:
    // the key is missing.
    std::int32_t letterSwitch = -1;
    // The keyboard setting in the shared page's word at 0x604.
    std::uint16_t keyboardSetting = 0x1234;
    // The start routine and parameter of the last CreateThread: the stand-in
    // starts no thread, the cases call the routine themselves.
    void* threadStart = nullptr;
    void* threadParameter = nullptr;
};

StandInSettings& Settings();

// A word of a window that VACopy maps, by the window's kernel address and
// the word's offset, as the DLL left it.
std::uint32_t WindowWord(std::uint32_t kernelAddress, std::uint32_t offset);

// The resolver that binds a DLL's imports to the stand-ins, by DLL and name
// or ordinal.
pe::Resolver StandInResolver();

}  // namespace dll_cases
