// The loader's system calls through the C library.

#include <sys/mman.h>

#include <cstdio>

#include "peloader/os.h"

// The file is read through stdio, whose header (unlike fcntl.h) needs none
// of the kernel's: a 32-bit x86 build on a 64-bit Debian has those for the
// 64-bit side only.

namespace pe::os {

std::uint8_t* ReadWholeFile(const char* path, std::size_t& size)
{
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr)
        return nullptr;
    void* data = MAP_FAILED;
    long end = std::fseek(file, 0, SEEK_END) == 0 ? std::ftell(file) : -1;
    if (end > 0 && std::fseek(file, 0, SEEK_SET) == 0) {
        size = static_cast<std::size_t>(end);
        data = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    }
    if (data != MAP_FAILED && std::fread(data, 1, size, file) != size) {
        munmap(data, size);
        data = MAP_FAILED;
    }
    std::fclose(file);
    return data == MAP_FAILED ? nullptr : static_cast<std::uint8_t*>(data);
}

void ReleaseFile(std::uint8_t* data, std::size_t size)
{
    munmap(data, size);
}

std::uint8_t* MapAt(std::uintptr_t address, std::size_t size)
{
    void* wanted = reinterpret_cast<void*>(address);
    void* got = mmap(wanted, size, PROT_READ | PROT_WRITE | PROT_EXEC,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
    if (got == MAP_FAILED)
        return nullptr;
    // A kernel that does not know MAP_FIXED_NOREPLACE takes it as a hint.
    if (got != wanted) {
        munmap(got, size);
        return nullptr;
    }
    return static_cast<std::uint8_t*>(got);
}

void Unmap(std::uint8_t* address, std::size_t size)
{
    munmap(address, size);
}

}  // namespace pe::os
