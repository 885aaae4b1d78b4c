// Register and mapped-memory access. Every read and write of a hardware
// register or of a window mapped with VACopy goes through these functions.
// On the handheld each is one volatile access of the given width; the host
// emulation routes them to its device models.
#pragma once

#include <cstdint>

namespace platform {

using RegisterAddress = std::uintptr_t;

std::uint8_t ReadRegister8(RegisterAddress address);
std::uint16_t ReadRegister16(RegisterAddress address);
std::uint32_t ReadRegister32(RegisterAddress address);
void WriteRegister32(RegisterAddress address, std::uint32_t value);

// The address of a byte offset inside a mapped window.
inline RegisterAddress WindowAddress(void* window, std::uint32_t offset)
{
    return reinterpret_cast<RegisterAddress>(window) + offset;
}

}  // namespace platform
