// The shared page.

#include "host/shared_page.h"

#include <cstring>

#include "host/lock.h"

namespace host {

void SharedPage::Write16(std::uint32_t offset, std::uint16_t value)
{
    Guard lock;
    // The width of 2 makes the copy take only the first two bytes of the widened value, which are
    // its low half on a little-endian machine.
    WriteLocked(offset, value, 2);
}

void SharedPage::Write32(std::uint32_t offset, std::uint32_t value)
{
    Guard lock;
    WriteLocked(offset, value, 4);
}

std::uint32_t SharedPage::Read32(std::uint32_t offset)
{
    Guard lock;
    return ReadLocked(offset, 4);
}

std::uint32_t SharedPage::ReadLocked(std::uint32_t offset, unsigned width) const
{
    if (offset + width > bytes_.size())
        return 0;
    // Starts at zero because a narrow read fills only the first `width` bytes: bytes 34 12 read
    // with width 2 give 0x1234 on a little-endian machine.
    std::uint32_t value = 0;
    std::memcpy(&value, &bytes_[offset], width);
    return value;
}

void SharedPage::WriteLocked(std::uint32_t offset, std::uint32_t value, unsigned width)
{
    if (offset + width <= bytes_.size())
        std::memcpy(&bytes_[offset], &value, width);
}

}  // namespace host
