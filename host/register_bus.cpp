// The simulated handheld's register bus: each kernel address the driver
// reads or writes goes to the model that answers it. A stalled link polls it
// a hundred thousand times over, so it is kept to one chain of comparisons
// and lives apart from the devices' requests, which handle the driver's
// buffers (the fuzz build leaves this file uninstrumented).

#include "host/handheld.h"
#include "host/simulated_handheld.h"
#include "host/trace.h"

namespace host {
namespace {

using namespace handheld;

bool InSharedPage(std::uint32_t address)
{
    return address >= kSharedPageBase && address < kSharedPageBase + kSharedPageSize;
}

}  // namespace

std::uint32_t Handheld::ReadLocked(std::uint32_t address, unsigned width)
{
    if (address == kSspData)
        return controller.ReadSspDataLocked();
    if (address == kSspStatus)
        return controller.ReadSspStatusLocked();
    if (address == kGpioLevel)
        return controller.ReadGpioLevelLocked();
    if (InSharedPage(address))
        return sharedPage.ReadLocked(address - kSharedPageBase, width);
    if (address == kPowerSequenceRegister)
        return powerSequence_;
    ++strayAccesses_;
    return 0;
}

void Handheld::WriteLocked(std::uint32_t address, std::uint32_t value)
{
    if (address == kSspData) {
        controller.WriteSspDataLocked(value);
    } else if (address == kGpioSet) {
        controller.SetGpioLocked(value);
    } else if (address == kGpioClear) {
        controller.ClearGpioLocked(value);
    } else if (address == kGpioEdgeDetect) {
        TraceLocked(RegisterLine{address, value});
    } else if (InSharedPage(address)) {
        sharedPage.WriteLocked(address - kSharedPageBase, value, 4);
        TraceLocked(RegisterLine{address, value});
    } else if (address == kPowerSequenceRegister) {
        powerSequence_ = value;
        TraceLocked(RegisterLine{address, value});
    } else {
        ++strayAccesses_;
    }
}

}  // namespace host
