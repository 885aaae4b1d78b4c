// The trap of the DLLs' register accesses.

#include "host/coredll/register_traps.h"

#if defined(__arm__)

#include <signal.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <mutex>

#include "host/coredll/arm_access.h"
#include "host/coredll/arm_steps.h"
#include "host/coredll/refusals.h"
#include "host/coredll/register_pages.h"
#include "host/simulated_handheld.h"
#include "platform/registers.h"

namespace coredll {
namespace {

constexpr std::uint32_t kThumbBit = 1u << 5;
constexpr std::uint32_t kFlagBits = kFlagN | kFlagZ | kFlagC | kFlagV;

// The DLL whose instructions the handler decodes. Set once, before the
// handler is installed.
struct TrappedImage {
    std::string name;
    std::uintptr_t base = 0;
    std::uint32_t size = 0;
};
TrappedImage image;

bool InImage(std::uintptr_t address)
{
    return address - image.base < image.size;
}

// The DLL's instruction at an address, as messages name it.
std::string Where(std::uintptr_t pc)
{
    return "the instruction at " + image.name + "+" + HexWord(pc - image.base);
}

// The bus addresses the register bus has answered, checked first on each
// access: a poll reads the same few over and over, and the handheld has only
// a few registers. An address once answered is a register for every thread,
// so a stale read here only costs a check of the bus.
constexpr std::size_t kKnownRegisters = 16;
std::atomic<std::uintptr_t> knownRegisters[kKnownRegisters];

bool KnownRegister(std::uintptr_t bus)
{
    for (const std::atomic<std::uintptr_t>& known : knownRegisters) {
        std::uintptr_t address = known.load(std::memory_order_relaxed);
        if (address == bus)
            return true;
        if (address == 0)
            return false;
    }
    return false;
}

void NoteKnownRegister(std::uintptr_t bus)
{
    for (std::atomic<std::uintptr_t>& known : knownRegisters) {
        std::uintptr_t empty = 0;
        if (known.compare_exchange_strong(empty, bus, std::memory_order_relaxed) || empty == bus)
            return;
    }
}

std::string AccessWords(const ArmAccess& access, const RegisterPlace& place)
{
    return "a " + std::to_string(access.width * 8) + "-bit " + (access.load ? "read" : "write") +
           " of kernel address " + HexWord(place.kernel);
}

// One access on the emulation's register bus, as the platform's register
// functions make it: the value loaded, or 0 for a store. An access where
// the handheld has no register, or of a width its bus does not take, is
// refused, naming the address.
std::uint32_t PerformAccess(const ArmAccess& access, const RegisterPlace& place,
                            std::uint32_t stored, std::uintptr_t pc)
{
    if (access.address % access.width != 0)
        Refuse(Where(pc), AccessWords(access, place) + ", which is not aligned");
    if (!access.load && access.width != 4)
        Refuse(Where(pc),
               AccessWords(access, place) + ": the handheld's registers take 32-bit writes only");
    // The bus counts the accesses it has no register for; an address it
    // once answered is a register from then on.
    host::Handheld& handheld = host::TheHandheld();
    bool known = KnownRegister(place.bus);
    std::uint32_t strays = known ? 0 : handheld.StrayAccesses();
    std::uint32_t loaded = 0;
    if (!access.load)
        platform::WriteRegister32(place.bus, stored);
    else if (access.width == 1)
        loaded = platform::ReadRegister8(place.bus);
    else if (access.width == 2)
        loaded = platform::ReadRegister16(place.bus);
    else
        loaded = platform::ReadRegister32(place.bus);
    if (!known && handheld.StrayAccesses() != strays)
        Refuse(Where(pc), AccessWords(access, place) + ", where the handheld has no register");
    if (!known)
        NoteKnownRegister(place.bus);
    return ExtendLoaded(access, loaded);
}

// The memory of the steps: a register page's address goes to the bus; the
// DLL's own image (its literal pools, its data) is read and written as it
// is; anything else is left to the processor.
class TrapMemory final : public ArmMemory {
public:
    Outcome Access(const ArmAccess& access, std::uint32_t& value) override
    {
        // A poll reaches the same span over and over.
        if (span.Holds(access.address) || FindRegisterSpan(access.address, span)) {
            value = PerformAccess(access, span.PlaceOf(access.address), value, pc);
            return Outcome::Register;
        }
        if (!InImage(access.address) || !InImage(access.address + access.width - 1) ||
            access.address % access.width != 0)
            return Outcome::Left;
        std::uintptr_t at = access.address;
        if (access.width == 1 && access.load)
            value = *reinterpret_cast<const std::uint8_t*>(at);
        else if (access.width == 1)
            *reinterpret_cast<std::uint8_t*>(at) = static_cast<std::uint8_t>(value);
        else if (access.width == 2 && access.load)
            value = *reinterpret_cast<const std::uint16_t*>(at);
        else if (access.width == 2)
            *reinterpret_cast<std::uint16_t*>(at) = static_cast<std::uint16_t>(value);
        else if (access.load)
            value = *reinterpret_cast<const std::uint32_t*>(at);
        else
            *reinterpret_cast<std::uint32_t*>(at) = value;
        return Outcome::Memory;
    }

    // The instruction whose access this is, for messages: the one that
    // faulted. A later step's access that is refused names it too, as the
    // start of the run it belongs to.
    std::uintptr_t pc = 0;
    RegisterSpan span{};  // the last one reached
};

// A trapped access is the start of a run of steps: the code that polls a
// register goes on to poll it again within a few instructions, and each
// poll stepped here is a fault saved. The run ends at an instruction the
// steps leave to the processor, outside the DLL, or when no register was
// touched for this many instructions.
constexpr unsigned kStepsWithoutRegister = 64;

// Not a register access of the DLL's: a fault of its own, or of the
// process's. The fault happens again with the system's action, which ends
// the process; what the DLL did is said first.
void LetFaultHappen(std::uintptr_t pc, std::uintptr_t address)
{
    if (InImage(pc)) {
        std::string message = "kbdsim: " + Where(pc) + " of the driver DLL faulted at address " +
                              HexWord(address) + "\n";
        [[maybe_unused]] ssize_t wrote = write(STDERR_FILENO, message.data(), message.size());
    }
    signal(SIGSEGV, SIG_DFL);
}

void OnFault(int, siginfo_t* info, void* context)
{
    mcontext_t& machine = static_cast<ucontext_t*>(context)->uc_mcontext;
    unsigned long* saved = &machine.arm_r0;  // r0 to r15, as the kernel saves them
    std::uintptr_t pc = machine.arm_pc;
    auto faulted = reinterpret_cast<std::uintptr_t>(info->si_addr);
    if (!InImage(pc) || (machine.arm_cpsr & kThumbBit) != 0)
        return LetFaultHappen(pc, faulted);

    ArmCpu cpu{};
    for (unsigned i = 0; i < 16; ++i)
        cpu.r[i] = static_cast<std::uint32_t>(saved[i]);
    cpu.flags = static_cast<std::uint32_t>(machine.arm_cpsr) & kFlagBits;
    std::uint32_t instruction = 0;
    std::memcpy(&instruction, reinterpret_cast<const void*>(pc), 4);

    TrapMemory memory;
    memory.pc = pc;
    if (StepArm(cpu, instruction, memory) == ArmStep::Left) {
        ArmRegisters registers{cpu.r, static_cast<std::uint32_t>(pc), (cpu.flags & kFlagC) != 0};
        ArmAccess access{};
        RegisterPlace place{};
        if (DecodeArmAccess(instruction, registers, access) == ArmDecoding::Unpredictable &&
            FindRegisterPlace(access.address, place))
            Refuse(Where(pc), "a register access (" + HexWord(instruction) +
                                  ") in a form whose outcome ARM leaves open");
        return LetFaultHappen(pc, faulted);
    }
    ArmCode code{reinterpret_cast<const std::uint32_t*>(image.base),
                 static_cast<std::uint32_t>(image.base), image.size};
    RunArmSteps(cpu, code, memory, kStepsWithoutRegister);

    for (unsigned i = 0; i < 16; ++i)
        saved[i] = cpu.r[i];
    machine.arm_cpsr = (machine.arm_cpsr & ~static_cast<unsigned long>(kFlagBits)) | cpu.flags;
}

}  // namespace

bool RegisterTrapsAvailable()
{
    return true;
}

bool TrapRegisterAccesses(const std::string& name, std::uintptr_t base, std::uint32_t size,
                          std::string& error)
{
    static std::mutex once;
    std::lock_guard lock(once);
    if (image.base != 0) {
        if (image.base == base)
            return true;
        error = "the register accesses of one driver DLL are trapped already";
        return false;
    }
    if (!MapKernelRegisterPages(error))
        return false;
    image = {name, base, size};
    struct sigaction action {};
    action.sa_sigaction = OnFault;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    if (sigaction(SIGSEGV, &action, nullptr) != 0) {
        error =
            std::string("cannot catch the faults of register accesses: ") + std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace coredll

#else

namespace coredll {

bool RegisterTrapsAvailable()
{
    return false;
}

bool TrapRegisterAccesses(const std::string&, std::uintptr_t, std::uint32_t, std::string& error)
{
    error = "a driver DLL's register accesses are trapped in an ARM process only";
    return false;
}

}  // namespace coredll

#endif
