// The controls as free functions, while their callers move to the models.

#include "host/host.h"

namespace host {

// Like the other controls here, this takes no lock of its own. The emulation's mutex is not
// recursive, so a Guard added here would deadlock wherever the model's method takes one, as those
// of Registry and RemoteAccess do.
void ControllerQueue(const std::vector<std::uint8_t>& codes)
{
    TheHandheld().controller.Queue(codes);
}
std::vector<std::uint8_t> ControllerHeldCodes()
{
    return TheHandheld().controller.HeldCodes();
}
void ControllerSetBusyStuck(bool stuck)
{
    // A fault is named by a pointer to its member of Faults, so the same SetFault call serves
    // flags and counts alike; the controller model is not called.
    SetFault(&Faults::busyStuck, stuck);
}
void ControllerSetAnnouncedCount(int count)
{
    SetFault(&Faults::announcedCount, count);
}
void ControllerStickBusyAfter(int bytes)
{
    // Names busyStuckAfterBytes, not the busyStuck that ControllerSetBusyStuck names, so the two
    // are set by separate calls.
    SetFault(&Faults::busyStuckAfterBytes, bytes);
}
void ControllerLeaveInReceiveFifo(const std::vector<std::uint8_t>& bytes)
{
    TheHandheld().controller.LeaveInReceiveFifo(bytes);
}
std::uint32_t ControllerKeyboardSetting()
{
    return TheHandheld().controller.KeyboardSetting();
}
void SpiSetPresent(bool present)
{
    TheHandheld().spi.SetPresent(present);
}
void SpiFailNext(std::uint32_t transactions)
{
    SetFault(&Faults::spiFailures, transactions);
}
void UtilitySetPresent(bool present)
{
    TheHandheld().utility.SetPresent(present);
}
void DisplaySetPowerState(std::uint32_t state)
{
    TheHandheld().display.SetPowerState(state);
}
void DisplaySetFail(bool fail)
{
    SetFault(&Faults::displayFails, fail);
}
void DisplaySetSetting(int which, std::int32_t value)
{
    TheHandheld().display.SetSetting(which, value);
}
std::int32_t DisplaySetting(int which)
{
    return TheHandheld().display.Setting(which);
}
void WindowQzutilSetPresent(bool present)
{
    TheHandheld().windows.SetQzutilPresent(present);
}
void WindowSharedSetPresent(bool present)
{
    TheHandheld().windows.SetSharedPresent(present);
}
void SharedPageWrite16(std::uint32_t offset, std::uint16_t value)
{
    // PostWindowMessage hands this same sharedPage object to the windows model, so both work on
    // one page.
    TheHandheld().sharedPage.Write16(offset, value);
}
void SharedPageWrite32(std::uint32_t offset, std::uint32_t value)
{
    TheHandheld().sharedPage.Write32(offset, value);
}
std::uint32_t SharedPageRead32(std::uint32_t offset)
{
    return TheHandheld().sharedPage.Read32(offset);
}
void RasSetActiveConnections(std::uint32_t count)
{
    // The count comes back to the driver through EnumerateRemoteAccessConnections.
    TheHandheld().remoteAccess.SetActiveConnections(count);
}
void RegistrySetDword(platform::RegistryRoot root, const std::string& path, const std::string& name,
                      std::uint32_t value)
{
    // Creates the key when it is missing; a value already there under the same folded name is
    // replaced.
    TheHandheld().registry.SetDword(root, path, name, value);
}
void RegistrySetBinary(platform::RegistryRoot root, const std::string& path,
                       const std::string& name, const std::vector<std::uint8_t>& data)
{
    TheHandheld().registry.SetBinary(root, path, name, data);
}
void RegistryDeleteValue(platform::RegistryRoot root, const std::string& path,
                         const std::string& name)
{
    // Takes away the value alone. The key stays, even with no values left, and can still be
    // opened; RegistryDeleteKey removes it with all it holds.
    TheHandheld().registry.DeleteValue(root, path, name);
}
void RegistryDeleteKey(platform::RegistryRoot root, const std::string& path)
{
    TheHandheld().registry.DeleteKey(root, path);
}
std::uint32_t RegistryOpenCount()
{
    return TheHandheld().registry.OpenCount();
}
void FailMapping(std::uint32_t n)
{
    SetFault(&Faults::mappingsUntilFailure, n);
}
void FailNamedEventCreation(bool fail)
{
    // Events, threads and priorities each have a fault member of their own, so one can be set
    // without the others.
    SetFault(&Faults::namedEventCreationFails, fail);
}
void FailThreadCreation(bool fail)
{
    SetFault(&Faults::threadCreationFails, fail);
}
void FailThreadPriority(bool fail)
{
    SetFault(&Faults::threadPriorityFails, fail);
}

}  // namespace host
