// What the test program needs around it on an ARMv4 core without a C
// library: its start, its output, its exit, and the block copy and fill the
// compiler calls. Built with -fno-builtin and without loop-to-call patterns,
// so that the copy and fill do not call themselves.

#include <cstddef>
#include <cstdint>

#include "device/tests/dll_cases/cases.h"
#include "device/tests/dll_cases/freestanding/division_cases.h"
#include "device/tests/dll_cases/output.h"
#include "peloader/linux_syscall.h"

using namespace pe::linux_arm;

namespace dll_cases {

void WriteOut(const char* text, std::size_t size)
{
    while (size > 0) {
        long written = Syscall(kWrite, 1, reinterpret_cast<long>(text), static_cast<long>(size));
        if (Failed(written) || written == 0)
            return;
        text += written;
        size -= static_cast<std::size_t>(written);
    }
}

}  // namespace dll_cases

extern "C" {

[[noreturn]] void FreestandingStart(long* stack)
{
    int argc = static_cast<int>(stack[0]);
    char** argv = reinterpret_cast<char**>(stack + 1);
    int status = dll_cases::Main(argc, argv, dll_cases::DivisionCases);
    Syscall(kExitGroup, status);
    for (;;) {
    }
}

void* memcpy(void* destination, const void* source, std::size_t size)
{
    auto* to = static_cast<std::uint8_t*>(destination);
    const auto* from = static_cast<const std::uint8_t*>(source);
    for (std::size_t i = 0; i < size; ++i)
        to[i] = from[i];
    return destination;
}

void* memset(void* destination, int value, std::size_t size)
{
    auto* to = static_cast<std::uint8_t*>(destination);
    for (std::size_t i = 0; i < size; ++i)
        to[i] = static_cast<std::uint8_t>(value);
    return destination;
}

}  // extern "C"
