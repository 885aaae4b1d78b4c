// ARM instructions stepped.

#include "host/coredll/arm_steps.h"

namespace coredll {
namespace {

constexpr unsigned kPc = 15;
constexpr unsigned kLr = 14;

std::uint32_t Bits(std::uint32_t word, unsigned high, unsigned low)
{
    return (word >> low) & ((2u << (high - low)) - 1);
}

bool Bit(std::uint32_t word, unsigned bit)
{
    return (word >> bit & 1) != 0;
}

// For each condition, the flag values (N Z C V as a number 0 to 15) under
// which it holds, as bits: a lookup, not a switch of branches.
constexpr std::uint16_t kConditionHolds[16] = {
    0xF0F0,  // EQ: Z
    0x0F0F,  // NE: !Z
    0xCCCC,  // CS: C
    0x3333,  // CC: !C
    0xFF00,  // MI: N
    0x00FF,  // PL: !N
    0xAAAA,  // VS: V
    0x5555,  // VC: !V
    0x0C0C,  // HI: C && !Z
    0xF3F3,  // LS: !C || Z
    0xAA55,  // GE: N == V
    0x55AA,  // LT: N != V
    0x0A05,  // GT: !Z && N == V
    0xF5FA,  // LE: Z || N != V
    0xFFFF,  // AL
    0xFFFF,  // the unconditional space, never stepped
};

bool ConditionHolds(std::uint32_t condition, std::uint32_t flags)
{
    return (kConditionHolds[condition] >> (flags >> 28) & 1) != 0;
}

// A register as an operand of an instruction at `at`: the pc reads 8 ahead.
std::uint32_t Read(const ArmCpu& cpu, unsigned index, std::uint32_t at)
{
    return index == kPc ? at + 8 : cpu.r[index];
}

struct Shifted {
    std::uint32_t value;
    bool carry;
};

// A value shifted by `amount` (0 to 255), as a shift by a register does; an
// immediate amount of 0 has its own meanings, taken care of by the caller.
[[gnu::always_inline]] inline Shifted ShiftBy(unsigned type, std::uint32_t value, unsigned amount,
                                              bool carry)
{
    if (amount == 0)
        return {value, carry};
    switch (type) {
        case 0:  // LSL
            if (amount < 32)
                return {value << amount, Bit(value, 32 - amount)};
            return {0, amount == 32 && Bit(value, 0)};
        case 1:  // LSR
            if (amount < 32)
                return {value >> amount, Bit(value, amount - 1)};
            return {0, amount == 32 && Bit(value, 31)};
        case 2:  // ASR
            if (amount < 32)
                return {static_cast<std::uint32_t>(static_cast<std::int32_t>(value) >> amount),
                        Bit(value, amount - 1)};
            return {Bit(value, 31) ? 0xFFFFFFFFu : 0, Bit(value, 31)};
        default: {  // ROR
            unsigned rotate = amount % 32;
            if (rotate == 0)
                return {value, Bit(value, 31)};
            return {value >> rotate | value << (32 - rotate), Bit(value, rotate - 1)};
        }
    }
}

// The second operand of a data-processing instruction and the shifter's
// carry. False for a form this does not step: a register-specified shift
// that involves the pc.
[[gnu::always_inline]] inline bool ShifterOperand(const ArmCpu& cpu, std::uint32_t instruction,
                                                  std::uint32_t at, Shifted& operand)
{
    bool carry = cpu.flags & kFlagC;
    if (Bit(instruction, 25)) {
        std::uint32_t immediate = Bits(instruction, 7, 0);
        unsigned rotate = 2 * Bits(instruction, 11, 8);
        if (rotate == 0) {
            operand = {immediate, carry};
        } else {
            std::uint32_t value = immediate >> rotate | immediate << (32 - rotate);
            operand = {value, Bit(value, 31)};
        }
        return true;
    }
    unsigned rm = Bits(instruction, 3, 0);
    unsigned type = Bits(instruction, 6, 5);
    if (Bit(instruction, 4)) {
        unsigned rs = Bits(instruction, 11, 8);
        if (rm == kPc || rs == kPc || Bits(instruction, 15, 12) == kPc ||
            Bits(instruction, 19, 16) == kPc)
            return false;
        operand = ShiftBy(type, cpu.r[rm], cpu.r[rs] & 0xFF, carry);
        return true;
    }
    std::uint32_t value = Read(cpu, rm, at);
    unsigned amount = Bits(instruction, 11, 7);
    if (amount != 0 || type == 0) {
        operand = ShiftBy(type, value, amount, carry);
    } else if (type == 1) {  // LSR #32
        operand = {0, Bit(value, 31)};
    } else if (type == 2) {  // ASR #32
        operand = {Bit(value, 31) ? 0xFFFFFFFFu : 0, Bit(value, 31)};
    } else {  // RRX
        operand = {(carry ? 0x80000000u : 0) | value >> 1, Bit(value, 0)};
    }
    return true;
}

struct Result {
    std::uint32_t value;
    bool carry, overflow;
};

// a + b + carryIn, with the carry out and the signed overflow.
Result AddWithCarry(std::uint32_t a, std::uint32_t b, bool carryIn)
{
    std::uint64_t wide = std::uint64_t{a} + b + (carryIn ? 1 : 0);
    auto value = static_cast<std::uint32_t>(wide);
    bool overflow = ((a ^ value) & (b ^ value) & 0x80000000u) != 0;
    return {value, (wide >> 32) != 0, overflow};
}

[[gnu::always_inline]] inline ArmStep DataProcessing(ArmCpu& cpu, std::uint32_t instruction,
                                                     std::uint32_t at)
{
    unsigned opcode = Bits(instruction, 24, 21);
    bool setFlags = Bit(instruction, 20);
    bool compares = opcode >= 0x8 && opcode <= 0xB;
    if (compares && !setFlags)
        return ArmStep::Left;  // the status-register moves
    unsigned rd = Bits(instruction, 15, 12);
    if (rd == kPc && setFlags && !compares)
        return ArmStep::Left;  // a return from an exception
    Shifted operand{};
    if (!ShifterOperand(cpu, instruction, at, operand))
        return ArmStep::Left;
    std::uint32_t a = Read(cpu, Bits(instruction, 19, 16), at);
    std::uint32_t b = operand.value;
    bool carry = cpu.flags & kFlagC;
    bool logical = true;
    Result result{0, operand.carry, (cpu.flags & kFlagV) != 0};
    auto arithmetic = [&](Result r) {
        result = r;
        logical = false;
    };
    // clang-format off
    switch (opcode) {
        case 0x0: result.value = a & b; break;                   // AND
        case 0x1: result.value = a ^ b; break;                   // EOR
        case 0x2: arithmetic(AddWithCarry(a, ~b, true)); break;  // SUB
        case 0x3: arithmetic(AddWithCarry(b, ~a, true)); break;  // RSB
        case 0x4: arithmetic(AddWithCarry(a, b, false)); break;  // ADD
        case 0x5: arithmetic(AddWithCarry(a, b, carry)); break;  // ADC
        case 0x6: arithmetic(AddWithCarry(a, ~b, carry)); break; // SBC
        case 0x7: arithmetic(AddWithCarry(b, ~a, carry)); break; // RSC
        case 0x8: result.value = a & b; break;                   // TST
        case 0x9: result.value = a ^ b; break;                   // TEQ
        case 0xA: arithmetic(AddWithCarry(a, ~b, true)); break;  // CMP
        case 0xB: arithmetic(AddWithCarry(a, b, false)); break;  // CMN
        case 0xC: result.value = a | b; break;                   // ORR
        case 0xD: result.value = b; break;                       // MOV
        case 0xE: result.value = a & ~b; break;                  // BIC
        default:  result.value = ~b; break;                      // MVN
    }
    // clang-format on
    if (setFlags) {
        std::uint32_t flags = cpu.flags & (logical ? kFlagV : 0);
        flags |= (result.value & 0x80000000u) ? kFlagN : 0;
        flags |= result.value == 0 ? kFlagZ : 0;
        flags |= result.carry ? kFlagC : 0;
        flags |= !logical && result.overflow ? kFlagV : 0;
        cpu.flags = flags;
    }
    cpu.r[kPc] = at + 4;
    if (!compares)
        cpu.r[rd] = rd == kPc ? result.value & ~3u : result.value;
    return ArmStep::Done;
}

[[gnu::always_inline]] inline ArmStep Branch(ArmCpu& cpu, std::uint32_t instruction,
                                             std::uint32_t at)
{
    auto offset = static_cast<std::int32_t>(instruction << 8) >> 6;  // 24 bits, times 4
    if (Bit(instruction, 24))
        cpu.r[kLr] = at + 4;
    cpu.r[kPc] = at + 8 + static_cast<std::uint32_t>(offset);
    return ArmStep::Done;
}

[[gnu::always_inline]] inline ArmStep Transfer(ArmCpu& cpu, std::uint32_t instruction,
                                               std::uint32_t at, ArmMemory& memory,
                                               ArmMemory::Outcome& outcome)
{
    ArmRegisters registers{cpu.r, at, (cpu.flags & kFlagC) != 0};
    ArmAccess access;  // filled in whole by a decoding into an access
    if (DecodeArmAccess(instruction, registers, access) != ArmDecoding::Access)
        return ArmStep::Left;
    std::uint32_t value = access.load ? 0 : cpu.r[access.rd];
    outcome = memory.Access(access, value);
    if (outcome == ArmMemory::Outcome::Left)
        return ArmStep::Left;
    cpu.r[kPc] = at + 4;
    if (access.writeBack)
        cpu.r[access.rn] = access.written;
    if (access.load)
        cpu.r[access.rd] = ExtendLoaded(access, value);
    return ArmStep::Done;
}

// One step; `outcome` says what memory did, if the step reached it.
[[gnu::always_inline]] inline ArmStep Step(ArmCpu& cpu, std::uint32_t instruction,
                                           ArmMemory& memory, ArmMemory::Outcome& outcome)
{
    enum class Kind { DataProcessing, Transfer, Branch, Other };
    std::uint32_t group = Bits(instruction, 27, 25);
    Kind kind = Kind::Other;
    if (Bits(instruction, 31, 28) == 0xF)
        kind = Kind::Other;  // the unconditional space
    else if (group == 5)
        kind = Kind::Branch;
    else if (group == 2 || group == 3)
        kind = Kind::Transfer;
    else if (group == 0 && Bit(instruction, 7) && Bit(instruction, 4))
        kind = Bits(instruction, 6, 5) != 0 ? Kind::Transfer : Kind::Other;  // not multiply, swap
    else if (group <= 1)
        kind = Kind::DataProcessing;
    if (kind == Kind::Other)
        return ArmStep::Left;

    std::uint32_t at = cpu.r[kPc];
    if (!ConditionHolds(Bits(instruction, 31, 28), cpu.flags)) {
        cpu.r[kPc] = at + 4;
        return ArmStep::Done;
    }
    if (kind == Kind::Branch)
        return Branch(cpu, instruction, at);
    if (kind == Kind::Transfer)
        return Transfer(cpu, instruction, at, memory, outcome);
    return DataProcessing(cpu, instruction, at);
}

}  // namespace

ArmStep StepArm(ArmCpu& cpu, std::uint32_t instruction, ArmMemory& memory)
{
    ArmMemory::Outcome outcome = ArmMemory::Outcome::Memory;
    return Step(cpu, instruction, memory, outcome);
}

std::uint32_t RunArmSteps(ArmCpu& cpu, ArmCode code, ArmMemory& memory, unsigned idleLimit)
{
    std::uint32_t steps = 0;
    unsigned idle = 0;
    while (idle < idleLimit) {
        std::uint32_t offset = cpu.r[kPc] - code.address;
        if (offset >= code.size || offset % 4 != 0)
            break;
        std::uint32_t instruction = code.words[offset / 4];
        ArmMemory::Outcome outcome = ArmMemory::Outcome::Memory;
        if (Step(cpu, instruction, memory, outcome) == ArmStep::Left)
            break;
        idle = outcome == ArmMemory::Outcome::Register ? 0 : idle + 1;
        ++steps;
    }
    return steps;
}

}  // namespace coredll
