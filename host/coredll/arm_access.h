// One ARM load or store decoded (ARM state, ARMv4): the single data
// transfers LDR, STR, LDRB, STRB and the halfword and signed ones LDRH,
// STRH, LDRSB, LDRSH, with an immediate or a (shifted) register offset,
// pre- or post-indexed, with or without write-back. A pure function of the
// instruction and the registers, so that it is tested on any machine; inline,
// since the steps of arm_steps.h decode every load and store they meet.
#pragma once

#include <cstdint>

namespace coredll {

// The registers as an instruction sees them: r[0] to r[14], and for the pc
// the instruction's own address, `at` (a read of the pc as an operand adds
// 8). The carry flag feeds a rotate-with-extend of a register offset.
struct ArmRegisters {
    const std::uint32_t* r;  // sixteen registers; r[15] is not read
    std::uint32_t at;
    bool carry;
};

struct ArmAccess {
    bool load;
    unsigned width;   // 1, 2 or 4 bytes
    bool signExtend;  // LDRSB, LDRSH
    unsigned rd;      // the register loaded or stored
    std::uint32_t address;
    bool writeBack;  // rn takes `written` after the access
    unsigned rn;
    std::uint32_t written;
};

enum class ArmDecoding {
    Access,         // decoded into the access
    NotAccess,      // no single load or store of these kinds
    Unpredictable,  // one of them, in a form whose outcome ARM leaves open (the pc loaded,
                    // stored or written back; a load that writes back into its own register)
};

namespace arm_access_detail {

inline constexpr unsigned kPc = 15;

inline std::uint32_t Bits(std::uint32_t word, unsigned high, unsigned low)
{
    return (word >> low) & ((2u << (high - low)) - 1);
}

inline bool Bit(std::uint32_t word, unsigned bit)
{
    return (word >> bit & 1) != 0;
}

// A register as an operand: the pc reads 8 ahead.
inline std::uint32_t Operand(const ArmRegisters& registers, unsigned index)
{
    return index == kPc ? registers.at + 8 : registers.r[index];
}

// The scaled register offset: Rm shifted by an immediate amount. An amount
// of 0 means LSR #32, ASR #32 and RRX for the three shifts other than LSL.
inline std::uint32_t ShiftedRegister(std::uint32_t instruction, const ArmRegisters& registers)
{
    std::uint32_t value = registers.r[Bits(instruction, 3, 0)];
    unsigned amount = Bits(instruction, 11, 7);
    switch (Bits(instruction, 6, 5)) {
        case 0:
            return value << amount;
        case 1:
            return amount == 0 ? 0 : value >> amount;
        case 2:
            return amount == 0
                       ? (Bit(value, 31) ? 0xFFFFFFFF : 0)
                       : static_cast<std::uint32_t>(static_cast<std::int32_t>(value) >> amount);
        default:
            if (amount == 0)
                return (registers.carry ? 0x80000000u : 0) | value >> 1;
            return value >> amount | value << (32 - amount);
    }
}

// Addressing shared by both encodings: the base, the offset's direction,
// pre- or post-indexing and write-back.
inline ArmDecoding Address(std::uint32_t instruction, const ArmRegisters& registers,
                           std::uint32_t offset, bool writeBackBit, ArmAccess& access)
{
    bool preIndexed = Bit(instruction, 24);
    bool up = Bit(instruction, 23);
    access.rn = Bits(instruction, 19, 16);
    access.rd = Bits(instruction, 15, 12);
    access.load = Bit(instruction, 20);
    std::uint32_t base = Operand(registers, access.rn);
    std::uint32_t moved = up ? base + offset : base - offset;
    access.address = preIndexed ? moved : base;
    access.writeBack = !preIndexed || writeBackBit;
    access.written = moved;
    if (access.rd == kPc || (access.writeBack && access.rn == kPc))
        return ArmDecoding::Unpredictable;
    if (access.writeBack && access.load && access.rn == access.rd)
        return ArmDecoding::Unpredictable;
    return ArmDecoding::Access;
}

// cond 01 I P U B W L Rn Rd offset
inline ArmDecoding DecodeWordOrByte(std::uint32_t instruction, const ArmRegisters& registers,
                                    ArmAccess& access)
{
    bool registerOffset = Bit(instruction, 25);
    if (registerOffset && Bit(instruction, 4))
        return ArmDecoding::NotAccess;  // a media instruction, or undefined
    if (registerOffset && Bits(instruction, 3, 0) == kPc)
        return ArmDecoding::Unpredictable;
    std::uint32_t offset =
        registerOffset ? ShiftedRegister(instruction, registers) : Bits(instruction, 11, 0);
    access.width = Bit(instruction, 22) ? 1 : 4;
    access.signExtend = false;
    // Post-indexed with W set is the user-mode form (LDRT, STRT), the same
    // access for a program that runs in user mode.
    return Address(instruction, registers, offset, Bit(instruction, 21), access);
}

// cond 000 P U I W L Rn Rd immH 1 S H 1 immL|Rm
inline ArmDecoding DecodeHalfwordOrSigned(std::uint32_t instruction, const ArmRegisters& registers,
                                          ArmAccess& access)
{
    unsigned kind = Bits(instruction, 6, 5);  // S H
    bool load = Bit(instruction, 20);
    if (kind == 0 || (!load && kind != 1))
        return ArmDecoding::NotAccess;  // a swap or multiply; doubleword forms of later cores
    bool immediate = Bit(instruction, 22);
    if (!immediate && (Bits(instruction, 11, 8) != 0 || Bits(instruction, 3, 0) == kPc))
        return ArmDecoding::Unpredictable;
    if (!Bit(instruction, 24) && Bit(instruction, 21))
        return ArmDecoding::Unpredictable;  // post-indexed with W set
    std::uint32_t offset = immediate ? (Bits(instruction, 11, 8) << 4 | Bits(instruction, 3, 0))
                                     : registers.r[Bits(instruction, 3, 0)];
    access.width = kind == 2 ? 1 : 2;
    access.signExtend = kind != 1;
    return Address(instruction, registers, offset, Bit(instruction, 21), access);
}

}  // namespace arm_access_detail

// The access an instruction makes, if it is one of these.
[[gnu::always_inline]] inline ArmDecoding DecodeArmAccess(std::uint32_t instruction,
                                                          const ArmRegisters& registers,
                                                          ArmAccess& access)
{
    using namespace arm_access_detail;
    if (Bits(instruction, 31, 28) == 0xF)
        return ArmDecoding::NotAccess;  // the unconditional space
    if (Bits(instruction, 27, 26) == 1)
        return DecodeWordOrByte(instruction, registers, access);
    if (Bits(instruction, 27, 25) == 0 && Bit(instruction, 7) && Bit(instruction, 4))
        return DecodeHalfwordOrSigned(instruction, registers, access);
    return ArmDecoding::NotAccess;
}

// The value a load puts into its register: a byte or halfword zero- or
// sign-extended.
inline std::uint32_t ExtendLoaded(const ArmAccess& access, std::uint32_t value)
{
    if (access.width == 1)
        return access.signExtend ? static_cast<std::uint32_t>(static_cast<std::int8_t>(value))
                                 : value & 0xFF;
    if (access.width == 2)
        return access.signExtend ? static_cast<std::uint32_t>(static_cast<std::int16_t>(value))
                                 : value & 0xFFFF;
    return value;
}

}  // namespace coredll
