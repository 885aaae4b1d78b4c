// The loader's system calls straight to the Linux kernel on 32-bit ARM, for
// programs without a C library.

#include "peloader/linux_syscall.h"
#include "peloader/os.h"

namespace pe::os {
namespace {

using namespace pe::linux_arm;

inline constexpr long kReadOnly = 0;
inline constexpr long kSeekSet = 0;
inline constexpr long kSeekEnd = 2;
inline constexpr long kProtReadWrite = 0x1 | 0x2;
inline constexpr long kProtAll = 0x1 | 0x2 | 0x4;
inline constexpr long kMapPrivateAnonymous = 0x02 | 0x20;
inline constexpr long kMapFixedNoReplace = 0x100000;

std::uint8_t* Map(std::uintptr_t address, std::size_t size, long protection, long flags)
{
    long got = Syscall(kMmap2, static_cast<long>(address), static_cast<long>(size), protection,
                       kMapPrivateAnonymous | flags, -1, 0);
    return Failed(got) ? nullptr : reinterpret_cast<std::uint8_t*>(got);
}

}  // namespace

std::uint8_t* ReadWholeFile(const char* path, std::size_t& size)
{
    long fd = Syscall(kOpen, reinterpret_cast<long>(path), kReadOnly);
    if (Failed(fd))
        return nullptr;
    long end = Syscall(kLseek, fd, 0, kSeekEnd);
    std::uint8_t* data = nullptr;
    if (!Failed(end) && end > 0 && !Failed(Syscall(kLseek, fd, 0, kSeekSet))) {
        size = static_cast<std::size_t>(end);
        data = Map(0, size, kProtReadWrite, 0);
    }
    std::size_t done = 0;
    while (data != nullptr && done < size) {
        long got =
            Syscall(kRead, fd, reinterpret_cast<long>(data + done), static_cast<long>(size - done));
        if (Failed(got) || got == 0) {
            Syscall(kMunmap, reinterpret_cast<long>(data), static_cast<long>(size));
            data = nullptr;
            break;
        }
        done += static_cast<std::size_t>(got);
    }
    Syscall(kClose, fd);
    return data;
}

void ReleaseFile(std::uint8_t* data, std::size_t size)
{
    Syscall(kMunmap, reinterpret_cast<long>(data), static_cast<long>(size));
}

std::uint8_t* MapAt(std::uintptr_t address, std::size_t size)
{
    std::uint8_t* got = Map(address, size, kProtAll, kMapFixedNoReplace);
    if (got != nullptr && got != reinterpret_cast<std::uint8_t*>(address)) {
        Unmap(got, size);
        return nullptr;
    }
    return got;
}

void Unmap(std::uint8_t* address, std::size_t size)
{
    Syscall(kMunmap, reinterpret_cast<long>(address), static_cast<long>(size));
}

}  // namespace pe::os
