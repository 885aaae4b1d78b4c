// The loader's system calls through the C library.

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "peloader/os.h"

namespace pe::os {

std::uint8_t* ReadWholeFile(const char* path, std::size_t& size)
{
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat status {};
    void* data = MAP_FAILED;
    if (fstat(fd, &status) == 0 && status.st_size > 0) {
        size = static_cast<std::size_t>(status.st_size);
        data = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    }
    std::size_t done = 0;
    while (data != MAP_FAILED && done < size) {
        ssize_t got = read(fd, static_cast<std::uint8_t*>(data) + done, size - done);
        if (got <= 0) {
            munmap(data, size);
            data = MAP_FAILED;
            break;
        }
        done += static_cast<std::size_t>(got);
    }
    close(fd);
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
