// The SPI bus driver.

#include "host/spi_driver.h"

#include <algorithm>
#include <cstring>

#include "host/faults.h"
#include "host/handheld.h"
#include "host/lock.h"
#include "host/trace.h"

namespace host {

void SpiDriver::SetPresent(bool present)
{
    Guard lock;
    // Only opening looks at this flag: handles already open keep working after the driver is made
    // absent.
    present_ = present;
}

bool SpiDriver::TransactionLocked(Controller& controller, std::uint32_t code, const void* in,
                                  std::uint32_t inSize, void* out, std::uint32_t outSize,
                                  std::uint32_t* bytesReturned)
{
    const auto* input = static_cast<const std::uint8_t*>(in);
    auto* codes = static_cast<std::uint8_t*>(out);
    std::uint32_t handedOut = 0;
    std::uint32_t& failures = FaultsLocked().spiFailures;

    bool ok = code == handheld::kSpiTransaction && input && inSize >= 1;
    // Only a well-formed request uses up an injected failure. With failures at 2, a request with a
    // wrong code fails and leaves 2; the next two good ones fail and bring it to 0.
    if (ok && failures > 0) {
        --failures;
        ok = false;
    }
    bool readsCodes = input && inSize >= 1 && input[0] == handheld::kReadKeyCodes;
    // A read without an output buffer takes no codes from the controller and still succeeds, with
    // a count of 0.
    if (ok && readsCodes && codes) {
        std::uint8_t handed[handheld::kSpiMaxCodes];
        handedOut =
            controller.HandOutCodesLocked(handed, std::min(outSize, handheld::kSpiMaxCodes));
        std::memcpy(codes, handed, handedOut);
    } else if (ok && input[0] == handheld::kKeyboardSetting) {
        if (inSize >= 3)
            controller.TakeSettingLocked((std::uint32_t{input[1]} << 8) | input[2]);
    }
    if (!ok && readsCodes)
        controller.ReadFailedLocked();
    // A failed transaction's count means nothing: it is left claiming the
    // whole buffer, so that a caller that trusted it would show.
    if (bytesReturned)
        *bytesReturned = ok ? handedOut : outSize;
    if (TracingLocked()) {
        // handedOut stays 0 unless codes were copied, so a null output buffer gives an empty list
        // here.
        SpiLine line{{}, {codes, codes + handedOut}, ok};
        if (input)
            line.in.assign(input, input + inSize);
        TraceLocked(std::move(line));
    }
    return ok;
}

}  // namespace host
