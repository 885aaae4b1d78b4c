// ARM instructions (ARM state, ARMv4) carried out one at a time on a saved
// register file: the data-processing instructions, branches, and the single
// loads and stores of arm_access.h through a memory the caller provides.
// The register traps step the DLL's code on from a trapped access with it,
// so that a loop that polls a register makes one trap, not one per poll.
// Anything else (multiplies, block transfers, status-register moves, system
// calls, coprocessors, the unconditional space) is left to the processor.
// A pure function of its inputs, so that it is tested on any machine.
#pragma once

#include <cstdint>

#include "host/coredll/arm_access.h"

namespace coredll {

// The registers and the flags N, Z, C and V of the status register.
struct ArmCpu {
    std::uint32_t r[16];  // r[15]: the address of the next instruction
    std::uint32_t flags;  // the status register's bits 31 to 28, in place
};

inline constexpr std::uint32_t kFlagN = 1u << 31;
inline constexpr std::uint32_t kFlagZ = 1u << 30;
inline constexpr std::uint32_t kFlagC = 1u << 29;
inline constexpr std::uint32_t kFlagV = 1u << 28;

// What a step asks of memory: one access, with `value` the word to store or
// the place for the word loaded (before ExtendLoaded).
class ArmMemory {
public:
    enum class Outcome {
        Register,  // carried out, on a register
        Memory,    // carried out, on plain memory
        Left,      // the processor's to make: the step does not happen
    };
    virtual Outcome Access(const ArmAccess& access, std::uint32_t& value) = 0;

protected:
    ~ArmMemory() = default;
};

enum class ArmStep {
    Done,  // carried out (or skipped for its condition); r[15] is the next instruction's
    Left,  // not carried out: the processor carries it out itself
};

ArmStep StepArm(ArmCpu& cpu, std::uint32_t instruction, ArmMemory& memory);

// Where steps fetch instructions: the DLL's image, its words and the address
// they lie at as the pc sees it (the same place, except in a test on another
// processor).
struct ArmCode {
    const std::uint32_t* words;
    std::uint32_t address;
    std::uint32_t size;  // bytes
};

// Steps on from cpu.r[15] while the pc stays in `code`, each instruction can
// be stepped, and a register is reached at least once every `idleLimit`
// instructions. Returns the number of instructions stepped. One loop, with
// the step inlined into it: under an emulator of the processor, every
// return and jump table costs a lookup of translated code.
std::uint32_t RunArmSteps(ArmCpu& cpu, ArmCode code, ArmMemory& memory, unsigned idleLimit);

}  // namespace coredll
