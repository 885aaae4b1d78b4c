// The trap of the DLLs' register accesses.

#include "host/coredll/register_traps.h"

#if defined(__arm__)

#include <signal.h>
#include <ucontext.h>
#include <unistd.h>

#include <cstring>
#include <mutex>

#include "host/coredll/arm_access.h"
#include "host/coredll/refusals.h"
#include "host/coredll/register_pages.h"
#include "host/simulated_handheld.h"
#include "platform/registers.h"

namespace coredll {
namespace {

constexpr std::uint32_t kThumbBit = 1u << 5;
constexpr std::uint32_t kCarryBit = 1u << 29;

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
        Refuse(Where(pc), AccessWords(access, place) +
                              ": the handheld's registers take 32-bit writes only");
    host::Handheld& handheld = host::TheHandheld();
    std::uint32_t strays = handheld.StrayAccesses();
    std::uint32_t loaded = 0;
    if (!access.load)
        platform::WriteRegister32(place.bus, stored);
    else if (access.width == 1)
        loaded = platform::ReadRegister8(place.bus);
    else if (access.width == 2)
        loaded = platform::ReadRegister16(place.bus);
    else
        loaded = platform::ReadRegister32(place.bus);
    if (handheld.StrayAccesses() != strays)
        Refuse(Where(pc), AccessWords(access, place) + ", where the handheld has no register");
    return ExtendLoaded(access, loaded);
}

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

    ArmRegisters registers{};
    for (unsigned i = 0; i < 16; ++i)
        registers.r[i] = static_cast<std::uint32_t>(saved[i]);
    registers.carry = (machine.arm_cpsr & kCarryBit) != 0;
    std::uint32_t instruction = 0;
    std::memcpy(&instruction, reinterpret_cast<const void*>(pc), 4);

    ArmAccess access{};
    RegisterPlace place{};
    ArmDecoding decoding = DecodeArmAccess(instruction, registers, access);
    if (decoding == ArmDecoding::NotAccess || !FindRegisterPlace(access.address, place))
        return LetFaultHappen(pc, faulted);
    if (decoding == ArmDecoding::Unpredictable)
        Refuse(Where(pc), "a register access (" + HexWord(instruction) +
                              ") in a form whose outcome ARM leaves open");

    std::uint32_t value = PerformAccess(access, place, registers.r[access.rd], pc);
    if (access.writeBack)
        saved[access.rn] = access.written;
    if (access.load)
        saved[access.rd] = value;
    machine.arm_pc = pc + 4;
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
        error = std::string("cannot catch the faults of register accesses: ") +
                std::strerror(errno);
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
