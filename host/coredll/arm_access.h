// One ARM load or store decoded (ARM state, ARMv4): the single data
// transfers LDR, STR, LDRB, STRB and the halfword and signed ones LDRH,
// STRH, LDRSB, LDRSH, with an immediate or a (shifted) register offset,
// pre- or post-indexed, with or without write-back. A pure function of the
// instruction and the registers, so that it is tested on any machine.
#pragma once

#include <cstdint>

namespace coredll {

// The sixteen registers as an instruction sees them; r[15] holds the
// instruction's own address (a read of the pc as an operand adds 8). The
// carry flag feeds a rotate-with-extend of a register offset.
struct ArmRegisters {
    std::uint32_t r[16];
    bool carry;
};

struct ArmAccess {
    bool load;
    unsigned width;       // 1, 2 or 4 bytes
    bool signExtend;      // LDRSB, LDRSH
    unsigned rd;          // the register loaded or stored
    std::uint32_t address;
    bool writeBack;       // rn takes `written` after the access
    unsigned rn;
    std::uint32_t written;
};

enum class ArmDecoding {
    Access,       // decoded into the access
    NotAccess,    // no single load or store of these kinds
    Unpredictable,  // one of them, in a form whose outcome ARM leaves open (the pc loaded,
                    // stored or written back; a load that writes back into its own register)
};

ArmDecoding DecodeArmAccess(std::uint32_t instruction, const ArmRegisters& registers,
                            ArmAccess& access);

// The value a load puts into its register: a byte or halfword zero- or
// sign-extended.
std::uint32_t ExtendLoaded(const ArmAccess& access, std::uint32_t value);

}  // namespace coredll
