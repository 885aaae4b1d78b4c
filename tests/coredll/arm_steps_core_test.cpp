// The steps against the processor itself (an ARM build, under qemu-arm or on
// a core): instructions made at random from every form the steps carry out
// run natively and stepped, from the same registers, flags and memory, and
// must leave the same.

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>

#include "host/coredll/arm_steps.h"

// Runs one instruction on the processor: `block` holds r0 to r12, lr and the
// flags (the status register's top bits) before, and after; `code` is the
// instruction followed by a jump back here. The stack pointer is kept.
extern "C" void RunOnCore(std::uint32_t* block, const std::uint32_t* code);
extern "C" void RunOnCoreBack();
asm(R"(
    .text
    .arm
    .global RunOnCore
    .type RunOnCore, %function
RunOnCore:
    push  {r4-r11, lr}
    push  {r0}
    push  {r1}
    ldr   r2, [r0, #56]
    msr   cpsr_f, r2
    ldm   r0, {r0-r12, lr}
    ldr   pc, [sp]
    .global RunOnCoreBack
RunOnCoreBack:
    str   r0, [sp]
    ldr   r0, [sp, #4]
    stmib r0, {r1-r12, lr}
    ldr   r1, [sp]
    str   r1, [r0]
    mrs   r1, cpsr
    str   r1, [r0, #56]
    add   sp, sp, #8
    pop   {r4-r11, pc}
)");

namespace {

using namespace coredll;

constexpr unsigned kBlockWords = 15;  // r0 to r12, lr, flags
constexpr unsigned kLrWord = 13, kFlagsWord = 14;
constexpr std::uint32_t kFlagBits = kFlagN | kFlagZ | kFlagC | kFlagV;
constexpr std::size_t kScratchBytes = 16384;
// Instructions made per test: every form many times over, in a second.
constexpr int kInstructions = 6000;

// Plain memory over a copy of the scratch area, at the same addresses.
struct CopiedMemory final : ArmMemory {
    Outcome Access(const ArmAccess& access, std::uint32_t& value) override
    {
        std::uint32_t offset = access.address - base;
        if (offset > kScratchBytes - access.width)
            return Outcome::Left;
        if (access.load)
            std::memcpy(&value, bytes + offset, access.width);
        else
            std::memcpy(bytes + offset, &value, access.width);
        return Outcome::Memory;
    }
    std::uint32_t base;
    std::uint8_t* bytes;
};

class Generator {
public:
    explicit Generator(std::uint32_t seed) : random_(seed) {}
    std::uint32_t Bits(unsigned n) { return n == 32 ? random_() : random_() & ((1u << n) - 1); }
    unsigned Register() { return Bits(4) % 13; }  // r0 to r12
    std::uint32_t Condition() { return Bits(4) % 15; }

    // A data-processing instruction; the pc only as the first operand of an
    // immediate or immediately shifted form.
    std::uint32_t DataProcessing()
    {
        std::uint32_t opcode = Bits(4);
        bool compares = opcode >= 8 && opcode <= 11;
        std::uint32_t s = compares ? 1 : Bits(1);
        // The fields the instruction does not use are 0, as an assembler
        // writes them (the emulator takes no others): the destination of a
        // compare, the first operand of a move.
        bool moves = opcode == 13 || opcode == 15;
        std::uint32_t word =
            Condition() << 28 | opcode << 21 | s << 20 | (compares ? 0 : Register()) << 12;
        unsigned form = Bits(2);
        std::uint32_t rn = moves ? 0 : Bits(3) == 0 && form != 2 ? 15 : Register();
        word |= rn << 16;
        if (form == 0)
            return word | 1u << 25 | Bits(12);  // immediate
        if (form == 2)
            return word | Register() << 8 | Bits(2) << 5 | 1u << 4 | Register();  // by a register
        return word | Bits(5) << 7 | Bits(2) << 5 | Register();                   // by an amount
    }
    // A load or store of a word, byte, halfword or signed one, through a
    // base in the scratch area, aligned.
    std::uint32_t Transfer(unsigned& base, unsigned& index)
    {
        base = Register();
        unsigned rd;
        do {
            rd = Register();
        } while (rd == base);
        index = Register();
        while (index == base || index == rd)
            index = Register();
        std::uint32_t p = Bits(1), u = Bits(1), w = p ? Bits(1) : 0, l = Bits(1);
        std::uint32_t word =
            Condition() << 28 | p << 24 | u << 23 | w << 21 | l << 20 | base << 16 | rd << 12;
        if (Bits(1)) {  // word or byte
            std::uint32_t b = Bits(1);
            word |= 1u << 26 | b << 22;
            if (Bits(1))
                return word | (Bits(8) << (b ? 0 : 2) & 0xFFF);       // immediate, aligned
            return word | 1u << 25 | (b ? Bits(2) : 2) << 7 | index;  // index scaled
        }
        std::uint32_t kind = l ? 1 + Bits(2) % 3 : 1;  // H, SB, SH; a store is H
        word |= 1u << 7 | kind << 5 | 1u << 4;
        if (Bits(1))
            return word | 1u << 22 | (Bits(7) << 1 & 0xF0) << 4 | (Bits(7) << 1 & 0xE);
        return word | index;  // an index register, kept even
    }

private:
    std::mt19937 random_;
};

std::string Hex(std::uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%08X", value);
    return text;
}

class StepsOnTheCore : public ::testing::Test {
protected:
    void SetUp() override
    {
        code_ = static_cast<std::uint32_t*>(mmap(nullptr, 4096, PROT_READ | PROT_WRITE | PROT_EXEC,
                                                 MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        scratch_ = static_cast<std::uint8_t*>(mmap(nullptr, kScratchBytes, PROT_READ | PROT_WRITE,
                                                   MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        ASSERT_NE(code_, MAP_FAILED);
        ASSERT_NE(scratch_, MAP_FAILED);
    }
    void TearDown() override
    {
        munmap(code_, 4096);
        munmap(scratch_, kScratchBytes);
    }

    // Runs the instruction both ways from the same start and compares.
    void Compare(std::uint32_t instruction, std::uint32_t (&start)[kBlockWords])
    {
        std::uint8_t copy[kScratchBytes];
        std::memcpy(copy, scratch_, kScratchBytes);

        code_[0] = instruction;
        code_[1] = 0xE51FF004;  // ldr pc, [pc, #-4]
        code_[2] = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(RunOnCoreBack));
        __builtin___clear_cache(reinterpret_cast<char*>(code_), reinterpret_cast<char*>(code_ + 3));
        std::uint32_t native[kBlockWords];
        std::memcpy(native, start, sizeof native);
        RunOnCore(native, code_);

        ArmCpu cpu{};
        for (unsigned i = 0; i < 13; ++i)
            cpu.r[i] = start[i];
        cpu.r[14] = start[kLrWord];
        cpu.r[15] = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(code_));
        cpu.flags = start[kFlagsWord] & kFlagBits;
        CopiedMemory memory;
        memory.base = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(scratch_));
        memory.bytes = copy;
        ASSERT_EQ(StepArm(cpu, instruction, memory), ArmStep::Done) << Hex(instruction);

        std::string where = "instruction " + Hex(instruction);
        for (unsigned i = 0; i < 13; ++i)
            EXPECT_EQ(Hex(cpu.r[i]), Hex(native[i])) << where << ", r" << i;
        EXPECT_EQ(Hex(cpu.r[14]), Hex(native[kLrWord])) << where << ", lr";
        EXPECT_EQ(Hex(cpu.flags), Hex(native[kFlagsWord] & kFlagBits)) << where << ", flags";
        EXPECT_EQ(cpu.r[15] - static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(code_)),
                  4u)
            << where;
        EXPECT_EQ(std::memcmp(copy, scratch_, kScratchBytes), 0) << where << ", memory";
    }

    std::uint32_t* code_ = nullptr;
    std::uint8_t* scratch_ = nullptr;
};

TEST_F(StepsOnTheCore, DataProcessingLeavesWhatTheProcessorLeaves)
{
    Generator generate(1);
    for (int i = 0; i < kInstructions && !HasFailure(); ++i) {
        std::uint32_t start[kBlockWords];
        for (unsigned r = 0; r < 13; ++r) {
            // Small values now and then, for shifts by a register.
            start[r] = generate.Bits(2) == 0 ? generate.Bits(6) : generate.Bits(32);
        }
        start[kLrWord] = generate.Bits(32);
        start[kFlagsWord] = generate.Bits(4) << 28;
        Compare(generate.DataProcessing(), start);
    }
}

TEST_F(StepsOnTheCore, LoadsAndStoresLeaveWhatTheProcessorLeaves)
{
    Generator generate(2);
    for (std::size_t i = 0; i < kScratchBytes; ++i)
        scratch_[i] = static_cast<std::uint8_t>(generate.Bits(8));
    auto middle =
        static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(scratch_)) + kScratchBytes / 2;
    for (int i = 0; i < kInstructions && !HasFailure(); ++i) {
        std::uint32_t start[kBlockWords];
        for (unsigned r = 0; r < 13; ++r)
            start[r] = generate.Bits(32);
        start[kLrWord] = generate.Bits(32);
        start[kFlagsWord] = generate.Bits(4) << 28;
        unsigned base = 0, index = 0;
        std::uint32_t instruction = generate.Transfer(base, index);
        start[base] = middle;
        start[index] = generate.Bits(6) * 4;
        Compare(instruction, start);
    }
}

}  // namespace
