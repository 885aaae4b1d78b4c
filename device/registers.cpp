// Register and mapped-window access on the handheld: each read or write is
// one volatile access of the register's own width, at the address the driver
// gives. The direct path's kernel addresses are reachable because the driver
// runs in a process the kernel trusts with them; windows mapped with VACopy
// are ordinary addresses of the calling process.

#include "platform/registers.h"

#include <cstdint>

namespace platform {

std::uint8_t ReadRegister8(RegisterAddress address)
{
    return *reinterpret_cast<volatile const std::uint8_t*>(address);
}

std::uint16_t ReadRegister16(RegisterAddress address)
{
    return *reinterpret_cast<volatile const std::uint16_t*>(address);
}

std::uint32_t ReadRegister32(RegisterAddress address)
{
    return *reinterpret_cast<volatile const std::uint32_t*>(address);
}

void WriteRegister32(RegisterAddress address, std::uint32_t value)
{
    *reinterpret_cast<volatile std::uint32_t*>(address) = value;
}

}  // namespace platform
