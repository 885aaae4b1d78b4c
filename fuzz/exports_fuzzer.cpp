// Arbitrary sequences of calls of the six exports, with arbitrary arguments:
// ids, flags, virtual keys, buffer sizes, null pointers and the content of the
// caller's blocks all come from the input.
//
// Every buffer is allocated at exactly the size that the call is entitled to
// write, so that AddressSanitizer stops a write past it, and is filled with a
// canary beforehand, so that a write the call must not make shows. Every
// rejected call must report 87, both as its result where it has one and as
// the thread's last error, and write nothing.
//
// The driver is never started here: starting it spawns the interrupt thread
// (the handheld fuzzer runs that). The AltGr lock and the numeric overlay,
// which key translation would set, and the registry's letter switch are set
// by the input instead. The module state is put back to its load values
// before each input, so that an input replays alone.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "chars/chars.h"
#include "core/core.h"
#include "events/events.h"
#include "fuzz/check.h"
#include "host/handheld.h"
#include "host/host.h"
#include "host/trace.h"
#include "platform/keyboard_driver.h"
#include "platform/platform.h"
#include "platform/virtual_keys.h"
#include "tests/driver_state.h"

namespace {

constexpr std::uint32_t kCanary = 0xCAFEF00D;
constexpr std::uint32_t kInvalidParameter = 87;
constexpr std::uint32_t kOutputSlots = 2;
constexpr std::uint32_t kLargestBuffer = 16;

using fuzz::Check;

// A caller's array of 32-bit words, exactly n long, every word a canary.
class Words {
public:
    explicit Words(std::uint32_t n) : size_(n), words_(new std::uint32_t[n])
    {
        for (std::uint32_t i = 0; i < n; ++i)
            words_[i] = kCanary;
    }
    std::uint32_t* get() { return words_.get(); }
    std::uint32_t operator[](std::uint32_t i) const { return words_[i]; }
    // Whether every word from `from` on still holds its canary.
    bool UntouchedFrom(std::uint32_t from) const
    {
        for (std::uint32_t i = from; i < size_; ++i) {
            if (words_[i] != kCanary)
                return false;
        }
        return true;
    }

private:
    std::uint32_t size_;
    std::unique_ptr<std::uint32_t[]> words_;
};

// The auto-repeat settings as the driver must keep them.
struct Settings {
    std::int32_t initialDelay = 500;
    std::int32_t repeatRate = 20;
};

std::int32_t ClampDelay(std::int32_t delay)
{
    return delay > 1000 ? 1000 : delay < 250 ? 250 : delay;
}

std::int32_t ClampRate(std::int32_t rate)
{
    if (rate == 0)
        return 0;
    return rate > 30 ? 30 : rate < 2 ? 2 : rate;
}

std::uint32_t GenericKey(std::uint32_t vkey)
{
    switch (vkey) {
        case VK_LSHIFT:
        case VK_RSHIFT:
            return VK_SHIFT;
        case VK_LCONTROL:
        case VK_RCONTROL:
            return VK_CONTROL;
        case VK_LMENU:
        case VK_RMENU:
            return VK_MENU;
        default:
            return vkey;
    }
}

// The caller's blocks, kept from call to call as the windowing subsystem
// keeps them, and its view of the settings.
struct Caller {
    std::unique_ptr<std::uint8_t[]> keyState{new std::uint8_t[kKeyStateArraySize]()};
    std::unique_ptr<ToUnicodeInfo> info{new ToUnicodeInfo()};
    Settings settings;
};

// Values near the edges that decide something, or anything at all.
std::int32_t PickId(FuzzedDataProvider& input)
{
    switch (input.ConsumeIntegralInRange(0, 4)) {
        case 0:
        case 1:
        case 2:
            return input.ConsumeIntegralInRange<std::int32_t>(0, 2);
        case 3:
            return input.ConsumeIntegralInRange<std::int32_t>(-1, 3);
        default:
            return input.ConsumeIntegral<std::int32_t>();
    }
}

std::uint32_t PickBufferSize(FuzzedDataProvider& input)
{
    switch (input.ConsumeIntegralInRange(0, 3)) {
        case 0:
        case 1:
            return kOutputSlots;
        case 2:
            return input.ConsumeIntegralInRange<std::uint32_t>(0, 4);
        default:
            return input.ConsumeIntegral<std::uint32_t>();
    }
}

std::uint32_t PickKeyEvent(FuzzedDataProvider& input)
{
    constexpr std::uint32_t kEvents[] = {KeyStateDownFlag, 0,
                                         KeyStateDownFlag | KeyStatePrevDownFlag};
    if (input.ConsumeBool())
        return kEvents[input.ConsumeIntegralInRange<std::size_t>(0, 2)];
    return input.ConsumeIntegral<std::uint32_t>();
}

std::uint32_t PickVirtualKey(FuzzedDataProvider& input)
{
    if (input.ConsumeBool())
        return input.ConsumeIntegral<std::uint8_t>();
    return input.ConsumeIntegral<std::uint32_t>();
}

void ExpectRejected(std::int32_t result, const char* what)
{
    Check(result == 0, what);
    Check(platform::LastErrorCode() == kInvalidParameter, what);
}

void CallGetInfo(FuzzedDataProvider& input, Caller& caller)
{
    std::uint32_t keyboard = input.ConsumeIntegral<std::uint32_t>();
    std::int32_t id = PickId(input);
    bool nullBlock = input.ConsumeIntegralInRange(0, 7) == 0;
    std::uint32_t words = id == 0 ? 2 : 4;  // what the id is entitled to
    Words block(words);

    platform::SetLastErrorCode(0);
    std::int32_t result = KeybdDriverGetInfo(keyboard, id, nullBlock ? nullptr : block.get());
    if (nullBlock || id < 0 || id > 2) {
        ExpectRejected(result, "GetInfo: bad argument accepted");
        Check(block.UntouchedFrom(0), "GetInfo: rejected call wrote");
        return;
    }
    Check(result == 1 && platform::LastErrorCode() == 0, "GetInfo: good call refused");
    const Settings& s = caller.settings;
    const std::uint32_t expected[3][4] = {
        {36, 2, 0, 0},
        {static_cast<std::uint32_t>(s.initialDelay), static_cast<std::uint32_t>(s.repeatRate),
         0xFFFFFFFF, 0xFFFFFFFF},
        {250, 1000, 2, 30},
    };
    for (std::uint32_t i = 0; i < words; ++i)
        Check(block[i] == expected[id][i], "GetInfo: wrong block");
}

void CallSetMode(FuzzedDataProvider& input, Caller& caller)
{
    std::uint32_t keyboard = input.ConsumeIntegral<std::uint32_t>();
    std::int32_t id = input.ConsumeBool() ? 1 : PickId(input);
    bool nullBlock = input.ConsumeIntegralInRange(0, 7) == 0;
    std::int32_t delay = input.ConsumeBool() ? input.ConsumeIntegralInRange(-10, 1100)
                                             : input.ConsumeIntegral<std::int32_t>();
    std::int32_t rate = input.ConsumeBool() ? input.ConsumeIntegralInRange(-3, 33)
                                            : input.ConsumeIntegral<std::int32_t>();
    std::unique_ptr<std::int32_t[]> block(new std::int32_t[2]{delay, rate});

    platform::SetLastErrorCode(0);
    std::int32_t result = KeybdDriverSetMode(keyboard, id, nullBlock ? nullptr : block.get());
    Check(block[0] == delay && block[1] == rate, "SetMode: wrote its input");
    if (nullBlock || id != 1) {
        ExpectRejected(result, "SetMode: bad argument accepted");
    } else {
        Check(result == 1 && platform::LastErrorCode() == 0, "SetMode: good call refused");
        caller.settings = {ClampDelay(delay), ClampRate(rate)};
    }
    Check(kbd::autoRepeat.initialDelay.load() == caller.settings.initialDelay &&
              kbd::autoRepeat.repeatRate.load() == caller.settings.repeatRate,
          "SetMode: settings outside their range, or changed by a rejected call");
}

void CallInitializeEx()
{
    platform::SetLastErrorCode(0);
    ExpectRejected(KeybdDriverInitializeEx(nullptr), "InitializeEx: null callback accepted");
    Check(kbd::core.started.load() == 0 && kbd::core.interruptThread == nullptr,
          "InitializeEx: a refused start started something");
}

void CallPowerHandler(FuzzedDataProvider& input)
{
    KeybdDriverPowerHandler(input.ConsumeIntegral<std::int32_t>());
    Check(kbd::core.repeatState.load() == kbd::RepeatStateValue::RepeatIdle,
          "PowerHandler: repeat left pending");
}

void CallInitStates(FuzzedDataProvider& input, Caller& caller)
{
    std::uint32_t keyboard = input.ConsumeIntegral<std::uint32_t>();
    bool nullState = input.ConsumeIntegralInRange(0, 5) == 0;
    bool nullInfo = input.ConsumeIntegralInRange(0, 5) == 0;
    std::vector<std::uint8_t> stateBefore(caller.keyState.get(),
                                          caller.keyState.get() + kKeyStateArraySize);
    ToUnicodeInfo infoBefore = *caller.info;

    platform::SetLastErrorCode(0);
    std::int32_t result =
        KeybdDriverInitStates(keyboard, nullState ? nullptr : caller.keyState.get(),
                              nullInfo ? nullptr : caller.info.get());
    Check(std::memcmp(&infoBefore, caller.info.get(), sizeof infoBefore) == 0,
          "InitStates: wrote the info block");
    if (nullState || nullInfo) {
        ExpectRejected(result, "InitStates: bad argument accepted");
        Check(std::memcmp(stateBefore.data(), caller.keyState.get(), kKeyStateArraySize) == 0,
              "InitStates: rejected call wrote the key state");
        return;
    }
    Check(result == 1 && platform::LastErrorCode() == 0, "InitStates: good call refused");
    for (std::uint32_t i = 0; i < kKeyStateArraySize; ++i)
        Check(caller.keyState[i] == 0, "InitStates: key state not cleared");
}

// The shift-state word that the key state after the call gives, without the
// bits that the character path and the Alt+number entry add. How the word is
// built from the key state is checked by the unit tests; here it must agree
// with the key state the call left behind.
std::uint32_t ShiftStateOf(const std::uint8_t* keyState, std::uint32_t vkey)
{
    return kbd::ShiftStateFromKeyState(keyState, GenericKey(vkey));
}

// Only the key's byte, its generic modifier's byte and, for the reset key,
// the other bytes but Caps Lock's may change.
void CheckKeyStateUpdate(const std::vector<std::uint8_t>& before, const std::uint8_t* after,
                         std::uint32_t vkey)
{
    for (std::uint32_t i = 0; i < kKeyStateArraySize; ++i) {
        if (before[i] == after[i] || i == vkey || i == GenericKey(vkey))
            continue;
        Check(vkey == kbd::kKeyStateResetKey && i != VK_CAPITAL && after[i] == 0,
              "VKeyToUnicode: changed the state of another key");
    }
}

void CallVKeyToUnicode(FuzzedDataProvider& input, Caller& caller)
{
    std::uint32_t virtualKey = PickVirtualKey(input);
    std::uint32_t keyEvent = PickKeyEvent(input);
    std::uint32_t bufferSize = PickBufferSize(input);
    std::uint8_t nulls = input.ConsumeBool() ? input.ConsumeIntegral<std::uint8_t>() : 0;
    bool nullState = (nulls & 0x01) != 0;
    bool nullInfo = (nulls & 0x02) != 0;
    bool nullCount = (nulls & 0x04) != 0;
    bool nullShifts = (nulls & 0x08) != 0;
    bool nullChars = (nulls & 0x10) != 0;

    // Without a key state the character slot is written whatever the size
    // says, so the arrays always have at least one slot.
    std::uint32_t slots = bufferSize < 1                ? 1
                          : bufferSize > kLargestBuffer ? kLargestBuffer
                                                        : bufferSize;
    Words count(1), shifts(slots), characters(slots);
    std::vector<std::uint8_t> stateBefore(caller.keyState.get(),
                                          caller.keyState.get() + kKeyStateArraySize);
    ToUnicodeInfo infoBefore = *caller.info;

    platform::SetLastErrorCode(0);
    std::uint32_t result = KeybdDriverVKeyToUnicode(
        virtualKey, keyEvent, nullState ? nullptr : caller.keyState.get(),
        nullInfo ? nullptr : caller.info.get(), bufferSize, nullCount ? nullptr : count.get(),
        nullShifts ? nullptr : shifts.get(), nullChars ? nullptr : characters.get());

    const std::uint32_t vkey = virtualKey & 0xFF;
    bool infoKept = std::memcmp(&infoBefore, caller.info.get(), sizeof infoBefore) == 0;
    bool stateKept =
        std::memcmp(stateBefore.data(), caller.keyState.get(), kKeyStateArraySize) == 0;

    if (nullState) {
        Check(result == 0 && platform::LastErrorCode() == 0, "VKeyToUnicode: no key state failed");
        Check(count.UntouchedFrom(0) && shifts.UntouchedFrom(0) && infoKept,
              "VKeyToUnicode: no key state wrote more than the character");
        Check(characters.UntouchedFrom(1), "VKeyToUnicode: wrote a second character");
        if (!nullChars)
            Check(characters[0] == platform::ConvertCharacter(static_cast<std::uint16_t>(vkey)),
                  "VKeyToUnicode: not the system's conversion");
        return;
    }
    if (nullInfo || bufferSize != kOutputSlots || nullCount || nullShifts || nullChars) {
        Check(result == kInvalidParameter && platform::LastErrorCode() == kInvalidParameter,
              "VKeyToUnicode: bad argument accepted");
        Check(count.UntouchedFrom(0) && shifts.UntouchedFrom(0) && characters.UntouchedFrom(0) &&
                  infoKept && stateKept,
              "VKeyToUnicode: rejected call wrote");
        return;
    }

    Check(result == 0 && platform::LastErrorCode() == 0, "VKeyToUnicode: good call failed");
    Check(count[0] == 1, "VKeyToUnicode: count not 1");
    Check(shifts[0] != kCanary, "VKeyToUnicode: no shift state");  // bit 31 is never set
    Check(shifts.UntouchedFrom(1) && characters.UntouchedFrom(1),
          "VKeyToUnicode: wrote a second slot");
    CheckKeyStateUpdate(stateBefore, caller.keyState.get(), vkey);
    Check((shifts[0] & ~(KeyShiftNoCharacterFlag | kbd::kAltNumberNoCharacter)) ==
              ShiftStateOf(caller.keyState.get(), vkey),
          "VKeyToUnicode: shift state other than the key state gives");
    // A release delivers no character, unless it is the Alt release that
    // completes an Alt+number entry.
    bool press = (keyEvent & KeyStateDownFlag) != 0;
    if (!press && GenericKey(vkey) != VK_MENU)
        Check(characters[0] == kCanary, "VKeyToUnicode: a release wrote a character");
    // A press gives its character, or the no-character value with its flag,
    // unless an Alt+number entry takes it (which marks the shift state).
    bool taken = (shifts[0] & kbd::kAltNumberNoCharacter) == kbd::kAltNumberNoCharacter;
    if (press && !taken) {
        Check(characters[0] != kCanary, "VKeyToUnicode: a press wrote no character");
        if ((shifts[0] & KeyShiftNoCharacterFlag) != 0)
            Check(characters[0] == kbd::kNoCharacter,
                  "VKeyToUnicode: a character with the no-character flag");
    }
}

// The caller's blocks hold whatever the input says: the driver must cope
// with any content, an Alt+number entry with a stored count past its keys
// included.
void ScribbleBlocks(FuzzedDataProvider& input, Caller& caller)
{
    if (input.ConsumeBool()) {
        std::vector<std::uint8_t> bytes = input.ConsumeBytes<std::uint8_t>(sizeof(ToUnicodeInfo));
        if (!bytes.empty())
            std::memcpy(caller.info.get(), bytes.data(), bytes.size());
    } else {
        std::vector<std::uint8_t> bytes = input.ConsumeBytes<std::uint8_t>(kKeyStateArraySize);
        if (!bytes.empty())
            std::memcpy(caller.keyState.get(), bytes.data(), bytes.size());
    }
}

// What key translation and the registry decide for character translation:
// the AltGr lock, the numeric overlay and the letter switch.
void SetModes(FuzzedDataProvider& input)
{
    kbd::translation.altGrLock.store(input.ConsumeBool() ? 1 : 0);
    kbd::translation.numOverlay.store(input.ConsumeBool() ? 1 : 0);
    if (input.ConsumeBool())
        host::TheHandheld().registry.SetDword(
            platform::RegistryRoot::CurrentUser, host::handheld::kLetterSwitchKey,
            host::handheld::kLetterSwitchValue, input.ConsumeIntegral<std::uint32_t>());
    else
        host::TheHandheld().registry.DeleteKey(platform::RegistryRoot::CurrentUser,
                                               host::handheld::kLetterSwitchKey);
}

void ResetDriver()
{
    kbd::test::ResetDriverState(kbd::test::StartUp::Forget);
    host::ResetEmulation();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    host::SetTracing(false);  // nothing here reads the trace
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ResetDriver();
    FuzzedDataProvider input(data, size);
    Caller caller;
    while (input.remaining_bytes() > 0) {
        switch (input.ConsumeIntegralInRange(0, 7)) {
            case 0:
                CallGetInfo(input, caller);
                break;
            case 1:
                CallSetMode(input, caller);
                break;
            case 2:
                CallInitializeEx();
                break;
            case 3:
                CallPowerHandler(input);
                break;
            case 4:
                CallInitStates(input, caller);
                break;
            case 5:
                CallVKeyToUnicode(input, caller);
                break;
            case 6:
                ScribbleBlocks(input, caller);
                break;
            default:
                SetModes(input);
                break;
        }
    }
    host::TakeTrace();
    return 0;
}
