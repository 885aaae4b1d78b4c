// ARM instructions as the register traps step them: each case one
// instruction at 0x1000, the registers and flags it starts with and those it
// must leave; loads and stores go to a memory that records them.

#include "host/coredll/arm_steps.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace coredll;

constexpr std::uint32_t kAt = 0x1000;
constexpr std::uint32_t N = kFlagN, Z = kFlagZ, C = kFlagC, V = kFlagV;
constexpr unsigned kPc = 15, kLr = 14;

using Registers = std::vector<std::pair<unsigned, std::uint32_t>>;

// The memory of a case: every access recorded; a load answers `loaded`.
struct RecordingMemory final : ArmMemory {
    Outcome Access(const ArmAccess& access, std::uint32_t& value) override
    {
        accesses.push_back(access);
        if (!access.load)
            stored = value;
        else
            value = loaded;
        return answer;
    }
    std::vector<ArmAccess> accesses;
    std::uint32_t loaded = 0;
    std::uint32_t stored = 0;
    Outcome answer = Outcome::Register;
};

ArmCpu Cpu(const Registers& set, std::uint32_t flags)
{
    ArmCpu cpu{};
    for (unsigned i = 0; i < 15; ++i)
        cpu.r[i] = 0x100 + i;  // each register its own value
    for (auto [index, value] : set)
        cpu.r[index] = value;
    cpu.r[kPc] = kAt;
    cpu.flags = flags;
    return cpu;
}

std::string Flags(std::uint32_t flags)
{
    std::string text;
    for (auto [bit, name] : {std::pair{N, 'N'}, {Z, 'Z'}, {C, 'C'}, {V, 'V'}})
        text += (flags & bit) ? name : '-';
    return text;
}

// ---------------------------------------------------------------- data processing and branches

struct Case {
    const char* assembly;
    std::uint32_t instruction;
    Registers before;
    std::uint32_t flagsBefore;
    Registers after;  // the registers that change, the pc among them when it is not 0x1004
    std::uint32_t flagsAfter;
};

// clang-format off
const Case kCases[] = {
    {"subs r4, r4, #1",          0xE2544001, {{4, 1}},                    0,     {{4, 0}},                 Z | C},
    {"subs r4, r4, #1",          0xE2544001, {{4, 0}},                    0,     {{4, 0xFFFFFFFF}},        N},
    {"adds r0, r1, r2",          0xE0910002, {{1, 0x7FFFFFFF}, {2, 1}},   0,     {{0, 0x80000000}},        N | V},
    {"adds r0, r1, r2",          0xE0910002, {{1, 0xFFFFFFFF}, {2, 1}},   0,     {{0, 0}},                 Z | C},
    {"adc r0, r1, r2",           0xE0A10002, {{1, 1}, {2, 1}},            C,     {{0, 3}},                 C},
    {"sbcs r0, r1, r2",          0xE0D10002, {{1, 5}, {2, 2}},            0,     {{0, 2}},                 C},
    {"rsb r0, r1, #0",           0xE2610000, {{1, 5}},                    0,     {{0, 0xFFFFFFFB}},        0},
    {"cmp r3, r4",               0xE1530004, {{3, 3}, {4, 5}},            Z | C, {},                       N},
    {"cmn r3, r4",               0xE1730004, {{3, 0x80000000}, {4, 0x80000000}}, 0, {},                   Z | C | V},
    {"tst r0, #0x400",           0xE3100B01, {{0, 0x400}},                Z | C, {},                       0},
    {"tst r0, #0x400",           0xE3100B01, {{0, 0x3FF}},                V,     {},                       Z | V},
    {"teq r0, r1",               0xE1300001, {{0, 7}, {1, 7}},            0,     {},                       Z},
    {"mov r0, r9",               0xE1A00009, {{9, 0xA3440000}},           0,     {{0, 0xA3440000}},        0},
    {"mvn r0, #0",               0xE3E00000, {},                          0,     {{0, 0xFFFFFFFF}},        0},
    {"bic r0, r0, #3",           0xE3C00003, {{0, 0xFF}},                 0,     {{0, 0xFC}},              0},
    {"and r1, r1, #255",         0xE20110FF, {{1, 0x1234}},               0,     {{1, 0x34}},              0},
    {"eor r1, r1, r2",           0xE0211002, {{1, 0xF0}, {2, 0xFF}},      0,     {{1, 0x0F}},              0},
    {"orr r1, r6, r8, lsl #4",   0xE1861208, {{6, 0x5}, {8, 0xA}},        0,     {{1, 0xA5}},              0},
    {"lsl r1, r1, #8",           0xE1A01401, {{1, 0x12}},                 0,     {{1, 0x1200}},            0},
    {"lsr r2, r3, #4",           0xE1A02223, {{3, 0xAB}},                 0,     {{2, 0xA}},               0},
    {"movs r0, r1, lsr #32",     0xE1B00021, {{1, 0x80000000}},           0,     {{0, 0}},                 Z | C},
    {"movs r0, r1, asr #32",     0xE1B00041, {{1, 0x80000000}},           0,     {{0, 0xFFFFFFFF}},        N | C},
    {"movs r0, r1, rrx",         0xE1B00061, {{1, 2}},                    C,     {{0, 0x80000001}},        N},
    {"movs r0, r1, ror #4",      0xE1B00261, {{1, 0x18}},                 0,     {{0, 0x80000001}},        N | C},
    {"movs r0, r1, lsl r2",      0xE1B00211, {{1, 1}, {2, 32}},           0,     {{0, 0}},                 Z | C},
    {"mov r0, r1, lsl r2",       0xE1A00211, {{1, 1}, {2, 33}},           0,     {{0, 0}},                 0},
    {"movs r0, r1, lsr r2",      0xE1B00231, {{1, 0x30}, {2, 4}},         0,     {{0, 3}},                 0},
    {"add r0, pc, #4",           0xE28F0004, {},                          0,     {{0, kAt + 12}},          0},
    {"mov pc, lr",               0xE1A0F00E, {{kLr, 0x2468}},             0,     {{kPc, 0x2468}},          0},
    {"moveq r0, #1",             0x03A00001, {{0, 9}},                    0,     {},                       0},
    {"moveq r0, #1",             0x03A00001, {{0, 9}},                    Z,     {{0, 1}},                 Z},
    {"movgt r0, #1",             0xC3A00001, {{0, 9}},                    N | V, {{0, 1}},                 N | V},
    {"bne 0x1000 - 20",          0x1AFFFFF9, {},                          0,     {{kPc, kAt + 8 - 28}},    0},
    {"bne 0x1000 - 20",          0x1AFFFFF9, {},                          Z,     {},                       Z},
    {"bl 0x1000 + 16",           0xEB000002, {},                          0,     {{kPc, kAt + 16}, {kLr, kAt + 4}}, 0},
};
// clang-format on

TEST(ArmSteps, InstructionsChangeWhatTheyShould)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.assembly);
        RecordingMemory memory;
        ArmCpu cpu = Cpu(c.before, c.flagsBefore);
        ArmCpu expected = cpu;
        expected.r[kPc] = kAt + 4;
        for (auto [index, value] : c.after)
            expected.r[index] = value;
        ASSERT_EQ(StepArm(cpu, c.instruction, memory), ArmStep::Done);
        for (unsigned i = 0; i < 16; ++i)
            EXPECT_EQ(cpu.r[i], expected.r[i]) << "r" << i;
        EXPECT_EQ(Flags(cpu.flags), Flags(c.flagsAfter));
        EXPECT_TRUE(memory.accesses.empty());
    }
}

// Each condition against its definition, for every value of the flags.
TEST(ArmSteps, ConditionsHoldAsDefined)
{
    auto holds = [](unsigned condition, std::uint32_t flags) {
        bool n = flags & N, z = flags & Z, c = flags & C, v = flags & V;
        const bool answers[15] = {z,   !z,      c,       !c,     n,      !n,           v,
                                  !v,  c && !z, !c || z, n == v, n != v, !z && n == v, z || n != v,
                                  true};
        return answers[condition];
    };
    for (unsigned condition = 0; condition < 15; ++condition) {
        for (std::uint32_t nzcv = 0; nzcv < 16; ++nzcv) {
            RecordingMemory memory;
            ArmCpu cpu = Cpu({{0, 9}}, nzcv << 28);
            std::uint32_t movR0One = condition << 28 | 0x03A00001;
            ASSERT_EQ(StepArm(cpu, movR0One, memory), ArmStep::Done);
            EXPECT_EQ(cpu.r[0] == 1, holds(condition, nzcv << 28))
                << "condition " << condition << " flags " << Flags(nzcv << 28);
        }
    }
}

// What the steps leave to the processor, unchanged.
TEST(ArmSteps, OtherInstructionsAreLeft)
{
    const std::pair<const char*, std::uint32_t> left[] = {
        {"push {r4, lr}", 0xE92D4010},
        {"pop {r4, pc}", 0xE8BD8010},
        {"mul r0, r1, r2", 0xE0000291},
        {"swp r0, r1, [r2]", 0xE1020091},
        {"swi 0", 0xEF000000},
        {"mrs r0, cpsr", 0xE10F0000},
        {"msr cpsr_f, #0", 0xE328F000},
        {"movs pc, lr", 0xE1B0F00E},
        {"bx lr", 0xE12FFF1E},
        {"mcr p15, 0, r0, c7, c10, 4", 0xEE070F9A},
        {"ldr pc, [ip]", 0xE59CF000},
        {"ldr r0, [r0], #4", 0xE4900004},
        {"ldrd r0, [r1]", 0xE1C100D0},
        {"pld [r0]", 0xF5D0F000},
        {"mov r0, pc, lsl r1", 0xE1A0011F},
    };
    for (auto [assembly, instruction] : left) {
        SCOPED_TRACE(assembly);
        RecordingMemory memory;
        ArmCpu cpu = Cpu({}, Z);
        ArmCpu before = cpu;
        EXPECT_EQ(StepArm(cpu, instruction, memory), ArmStep::Left);
        for (unsigned i = 0; i < 16; ++i)
            EXPECT_EQ(cpu.r[i], before.r[i]) << "r" << i;
        EXPECT_TRUE(memory.accesses.empty());
    }
}

// ---------------------------------------------------------------- loads and stores

struct TransferCase {
    const char* assembly;
    std::uint32_t instruction;
    Registers before;
    std::uint32_t loaded;  // what memory answers a load
    bool load;
    unsigned width;
    std::uint32_t address;
    Registers after;
    std::uint32_t stored;  // what a store writes
};

// clang-format off
const TransferCase kTransfers[] = {
    {"ldr r0, [r0]",              0xE5900000, {{0, 0xA3440000}},          0x400,  true,  4, 0xA3440000, {{0, 0x400}}, 0},
    {"ldr r4, [pc, #248]",        0xE59F40F8, {},                         0x1234, true,  4, kAt + 8 + 248, {{4, 0x1234}}, 0},
    {"ldrb r6, [r5, r9, lsr #4]", 0xE7D56229, {{5, 0x4000}, {9, 0x35}},   0x1FF,  true,  1, 0x4003, {{6, 0xFF}}, 0},
    {"strb r3, [r7]",             0xE5C73000, {{3, 0x1AB}, {7, 0x5000}},  0,      false, 1, 0x5000, {}, 0x1AB},
    {"str r1, [r0]",              0xE5801000, {{0, 0xA307006C}, {1, 0x900}}, 0,   false, 4, 0xA307006C, {}, 0x900},
    {"ldrh r0, [r0]",             0xE1D000B0, {{0, 0x6604}},              0x12345, true, 2, 0x6604, {{0, 0x2345}}, 0},
    {"ldrsb r1, [r2, #-3]",       0xE15210D3, {{2, 0x6003}},              0xF0,   true,  1, 0x6000, {{1, 0xFFFFFFF0}}, 0},
    {"ldrsh r1, [r2], #2",        0xE0D210F2, {{2, 0x6000}},              0x8001, true,  2, 0x6000, {{1, 0xFFFF8001}, {2, 0x6002}}, 0},
    {"ldr r1, [r2, #4]!",         0xE5B21004, {{2, 0x6000}},              7,      true,  4, 0x6004, {{1, 7}, {2, 0x6004}}, 0},
    {"str r1, [r2], -r3",         0xE6021003, {{1, 5}, {2, 0x6010}, {3, 0x10}}, 0, false, 4, 0x6010, {{2, 0x6000}}, 5},
    {"ldr r1, [r2, r3, lsl #2]",  0xE7921103, {{2, 0x6000}, {3, 3}},      9,      true,  4, 0x600C, {{1, 9}}, 0},
    {"strh r1, [r2, #2]",         0xE1C210B2, {{1, 0xBEEF}, {2, 0x6000}}, 0,      false, 2, 0x6002, {}, 0xBEEF},
};
// clang-format on

TEST(ArmSteps, LoadsAndStoresReachMemoryAsAddressed)
{
    for (const TransferCase& c : kTransfers) {
        SCOPED_TRACE(c.assembly);
        RecordingMemory memory;
        memory.loaded = c.loaded;
        ArmCpu cpu = Cpu(c.before, 0);
        ArmCpu expected = cpu;
        expected.r[kPc] = kAt + 4;
        for (auto [index, value] : c.after)
            expected.r[index] = value;
        ASSERT_EQ(StepArm(cpu, c.instruction, memory), ArmStep::Done);
        ASSERT_EQ(memory.accesses.size(), 1u);
        EXPECT_EQ(memory.accesses[0].load, c.load);
        EXPECT_EQ(memory.accesses[0].width, c.width);
        EXPECT_EQ(memory.accesses[0].address, c.address);
        for (unsigned i = 0; i < 16; ++i)
            EXPECT_EQ(cpu.r[i], expected.r[i]) << "r" << i;
        if (!c.load) {
            EXPECT_EQ(memory.stored, c.stored);
        }
    }
}

TEST(ArmSteps, AccessThatMemoryLeavesIsNotStepped)
{
    RecordingMemory memory;
    memory.answer = ArmMemory::Outcome::Left;
    ArmCpu cpu = Cpu({{2, 0x6000}}, 0);
    ArmCpu before = cpu;
    EXPECT_EQ(StepArm(cpu, 0xE5B21004, memory), ArmStep::Left);  // ldr r1, [r2, #4]!
    for (unsigned i = 0; i < 16; ++i)
        EXPECT_EQ(cpu.r[i], before.r[i]) << "r" << i;
}

// ---------------------------------------------------------------- runs

// The driver's poll of the busy line, as its DLL has it: a counted loop
// around a register read in a function of its own.
// clang-format off
alignas(4) const std::uint32_t kPollLoop[] = {
    0xE2544001,  // 0x00  loop: subs r4, r4, #1
    0x0A000004,  // 0x04        beq  given_up
    0xE1A00009,  // 0x08        mov  r0, r9
    0xEB000003,  // 0x0C        bl   read
    0xE3100B01,  // 0x10        tst  r0, #0x400
    0x1AFFFFF9,  // 0x14        bne  loop
    0xE3A00001,  // 0x18        mov  r0, #1     (idle)
    0xE92D4010,  // 0x1C  given_up: push {r4, lr}
    0xE5900000,  // 0x20  read: ldr  r0, [r0]
    0xE1A0F00E,  // 0x24        mov  pc, lr
};
// clang-format on

// The busy line reads busy `busyReads` times.
struct BusyLine final : ArmMemory {
    Outcome Access(const ArmAccess& access, std::uint32_t& value) override
    {
        ++reads;
        value = reads <= busyReads ? 0x400 : 0;
        return access.address == 0xA3440000 ? Outcome::Register : Outcome::Left;
    }
    std::uint32_t busyReads;
    std::uint32_t reads = 0;
};

TEST(ArmSteps, PollRunsUntilItsConditionOrItsBound)
{
    constexpr std::uint32_t start = 0x20000;
    ArmCode code{kPollLoop, start, sizeof kPollLoop};
    for (auto [busyReads, bound, endsAt, reads] :
         {std::tuple{3u, 100u, 0x1Cu, 4u}, {500u, 100u, 0x1Cu, 99u}}) {
        BusyLine line;
        line.busyReads = busyReads;
        ArmCpu cpu = Cpu({{4, bound}, {9, 0xA3440000}}, 0);
        cpu.r[kPc] = start;
        RunArmSteps(cpu, code, line, 64);
        // Idle: "mov r0, #1" ran and the push was left; given up: the push.
        EXPECT_EQ(cpu.r[kPc] - start, endsAt) << busyReads;
        EXPECT_EQ(line.reads, reads);
        EXPECT_EQ(cpu.r[0], busyReads < bound ? 1u : 0x400u);
    }
}

TEST(ArmSteps, RunEndsWhenNoRegisterIsReachedForItsLimit)
{
    // loop: add r0, r0, #1; b loop
    alignas(4) const std::uint32_t spin[] = {0xE2800001, 0xEAFFFFFD};
    constexpr std::uint32_t start = 0x20000;
    BusyLine line;
    line.busyReads = 0;
    ArmCpu cpu = Cpu({{0, 0}}, 0);
    cpu.r[kPc] = start;
    EXPECT_EQ(RunArmSteps(cpu, ArmCode{spin, start, sizeof spin}, line, 10), 10u);
    EXPECT_EQ(cpu.r[0], 5u);
}

}  // namespace
