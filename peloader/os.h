// What the loader asks of the operating system: a file's bytes, and memory
// at a given address that can hold code. os_posix.cpp provides it through
// the C library; os_linux_arm.cpp through Linux's system calls alone, for
// programs without a C library.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pe::os {

// Reads the whole file into fresh memory; null when it cannot be read.
std::uint8_t* ReadWholeFile(const char* path, std::size_t& size);
void ReleaseFile(std::uint8_t* data, std::size_t size);

// Zeroed memory of size bytes exactly at address, readable, writable and
// executable; null when that range is not free.
std::uint8_t* MapAt(std::uintptr_t address, std::size_t size);
void Unmap(std::uint8_t* address, std::size_t size);

}  // namespace pe::os
