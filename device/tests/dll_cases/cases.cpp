#include "device/tests/dll_cases/cases.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "device/tests/dll_cases/call_log.h"
#include "device/tests/dll_cases/report.h"
#include "device/tests/dll_cases/stand_ins.h"
#include "device/tests/dll_cases/thread_start.h"
#include "peloader/loader.h"
#include "platform/keyboard_driver.h"
#include "platform/virtual_keys.h"

namespace dll_cases {
namespace {

// ---------------------------------------------------------------- the table

inline constexpr std::uint32_t Down = KeyStateDownFlag;
inline constexpr std::uint32_t Up = 0;
// The no-character value, and what a slot holds that the call must not
// write.
inline constexpr std::uint32_t kNone = 255;
inline constexpr std::uint32_t kUnwritten = 0xDEADBEEF;
inline constexpr std::int32_t kNoSwitch = -1;  // NRDkbswitch missing
inline constexpr std::uint32_t kErrorInvalidParameter = 87;

// One key event handed to KeybdDriverVKeyToUnicode, and the character it
// must give (kUnwritten: none written, as for a release).
struct Step {
    std::uint32_t vkey;
    std::uint32_t event;
    std::uint32_t character;
};

// Keys typed one after another; the last step ends with every key released.
struct Typing {
    const char* what;
    std::int32_t letterSwitch;
    Step steps[6];
};

inline constexpr Step kEnd = {0, 0, 0};

// clang-format off
#define SHIFTED(vk, character) \
    {VK_LSHIFT, Down, kNone}, {vk, Down, character}, {vk, Up, kUnwritten}, {VK_LSHIFT, Up, kUnwritten}
#define ALTGR(vk, character) \
    {VK_LCONTROL, Down, kNone}, {VK_LMENU, Down, kNone}, {vk, Down, character}, \
    {vk, Up, kUnwritten}, {VK_LMENU, Up, kUnwritten}, {VK_LCONTROL, Up, kUnwritten}
#define DEAD(dead, vk, character) \
    {dead, Down, kNone}, {dead, Up, kUnwritten}, {vk, Down, character}, {vk, Up, kUnwritten}

const Typing kNordic[] = {
    {"A: a",                       kNoSwitch, {{'A', Down, 'a'}, {'A', Up, kUnwritten}}},
    {"Shift+2: \"",                kNoSwitch, {SHIFTED('2', '"')}},
    {"AltGr+2: @",                 kNoSwitch, {ALTGR('2', '@')}},
    {"dead acute, E: e acute",     kNoSwitch, {DEAD(VK_OEM_4, 'E', 0xE9)}},
    {"Left, F1: no character",     kNoSwitch, {{VK_LEFT, Down, kNone}, {VK_LEFT, Up, kUnwritten},
                                               {VK_F1, Down, kNone}, {VK_F1, Up, kUnwritten}}},
    {"letter switch missing: o diaeresis, a diaeresis", kNoSwitch,
                                              {{VK_OEM_3, Down, 0xF6}, {VK_OEM_3, Up, kUnwritten},
                                               {VK_OEM_7, Down, 0xE4}, {VK_OEM_7, Up, kUnwritten}}},
    {"letter switch on: o slash, ae", 1,     {{VK_OEM_3, Down, 0xF8}, {VK_OEM_3, Up, kUnwritten},
                                               {VK_OEM_7, Down, 0xE6}, {VK_OEM_7, Up, kUnwritten}}},
    {"letter switch off: o diaeresis", 0,    {{VK_OEM_3, Down, 0xF6}, {VK_OEM_3, Up, kUnwritten}}},
};

const Typing kBrazil[] = {
    {"A: a",                       kNoSwitch, {{'A', Down, 'a'}, {'A', Up, kUnwritten}}},
    {"Shift+2: @",                 kNoSwitch, {SHIFTED('2', '@')}},
    {"AltGr+E: euro",              kNoSwitch, {ALTGR('E', 0x20AC)}},
    {"dead tilde, A: a tilde",     kNoSwitch, {DEAD(VK_OEM_7, 'A', 0xE3)}},
    {"Left, F1: no character",     kNoSwitch, {{VK_LEFT, Down, kNone}, {VK_LEFT, Up, kUnwritten},
                                               {VK_F1, Down, kNone}, {VK_F1, Up, kUnwritten}}},
    {"no letter switch: the ' key stays", 1, {{VK_OEM_3, Down, 0x27}, {VK_OEM_3, Up, kUnwritten}}},
};

const Typing kLatam[] = {
    {"A: a",                       kNoSwitch, {{'A', Down, 'a'}, {'A', Up, kUnwritten}}},
    {"Shift+2: \"",                kNoSwitch, {SHIFTED('2', '"')}},
    {"AltGr+Q: @",                 kNoSwitch, {ALTGR('Q', '@')}},
    {"dead acute, E: e acute",     kNoSwitch, {DEAD(VK_OEM_1, 'E', 0xE9)}},
    {"Left, F1: no character",     kNoSwitch, {{VK_LEFT, Down, kNone}, {VK_LEFT, Up, kUnwritten},
                                               {VK_F1, Down, kNone}, {VK_F1, Up, kUnwritten}}},
    {"no letter switch: n tilde stays", 1,   {{VK_OEM_3, Down, 0xF1}, {VK_OEM_3, Up, kUnwritten}}},
};
// clang-format on

// The registry calls of one read of the letter switch.
const char* const kLetterSwitchRead[] = {
    "RegOpenKeyExW(0x80000001, SOFTWARE\\QZ, 0, 0xf003f)",
    "RegQueryValueExW(0x4e600001, NRDkbswitch, 0x0, 4)",
    "RegCloseKey(0x4e600001)",
};

// KeybdDriverSetMode's clamping: what is asked, and what GetInfo id 1 then
// reports.
struct Clamp {
    std::int32_t delay, rate;
    std::int32_t storedDelay, storedRate;
};
// clang-format off
const Clamp kClamps[] = {
    {   0,  0,  250,  0},
    {2000, 31, 1000, 30},
    {  -5,  1,  250,  2},
    { 600, -3,  600,  2},
    { 250,  2,  250,  2},
    {1000, 30, 1000, 30},
};
// clang-format on

// KeybdDriverInitializeEx's calls, in order, when every step succeeds.
const char* const kStartUpCalls[] = {
    "VACopy(0xa3440000, 0x20, 0x204)",
    "VACopy(0xa8014000, 0x2000, 0x204)",
    "CreateEventW(0x0, 1, 0, DisplayStandbyEvent)",
    "CreateFileW(SPI1:, 0xc0000000, 3, 0x0, 3, 0x80000000, 0x0)",
    "VACopy(0xa4400000, 0x404, 0x204)",
    "callback(0x10000, 0x0, 0x0)",
    "DeviceIoControl(0x5b100001, 0xc8010004, [0x95 0x12 0x34], 3, 0x0, 0, 0x0)",
    "CreateThread(0x0, 0, ptr, ptr, 0)",
    "GetCedarThreadPriority(\\Drivers\\BuiltIn\\KeyBd, ptr)",
    "CeSetThreadPriority(0x7d000001, 145)",
};

// The interrupt thread's calls up to its end, where the interrupt cannot be
// bound.
const char* const kThreadCalls[] = {
    "CreateEventW(0x0, 0, 0, (null))",
    "InterruptInitialize(29, 0xe7e70001, 0x0, 0)",
};

// The registers of the power-off sequence, in the windows start-up mapped.
inline constexpr std::uint32_t kControlWindow = 0xA4400000;
inline constexpr std::uint32_t kPowerSequenceRegister = 0x400;
inline constexpr std::uint32_t kPowerOffEnd = 0x200F;
inline constexpr std::uint32_t kGpioWindow = 0xA3440000;
inline constexpr std::uint32_t kGpioEdgeDetect = 0x18;

// At power-off: the keyboard setting goes to the controller again.
const char* const kPowerOffCalls[] = {
    "DeviceIoControl(0x5b100001, 0xc8010004, [0x95 0x12 0x34], 3, 0x0, 0, 0x0)",
};

struct Layout {
    const char* name;
    const Typing* typing;
    std::size_t typingCount;
    bool readsLetterSwitch;
};

template <std::size_t N>
constexpr Layout LayoutOf(const char* name, const Typing (&typing)[N], bool readsLetterSwitch)
{
    return {name, typing, N, readsLetterSwitch};
}

const Layout kLayouts[] = {
    LayoutOf("nordic", kNordic, true),
    LayoutOf("brazil", kBrazil, false),
    LayoutOf("latam", kLatam, false),
};

// ---------------------------------------------------------------- the driver

struct Driver {
    const char* dll;
    KeybdDriverGetInfoFn getInfo;
    KeybdDriverSetModeFn setMode;
    KeybdDriverInitializeExFn initializeEx;
    KeybdDriverPowerHandlerFn powerHandler;
    KeybdDriverInitStatesFn initStates;
    KeybdDriverVKeyToUnicodeFn vkeyToUnicode;
    // The caller's blocks, kept from call to call as the windowing
    // subsystem keeps them.
    std::uint8_t keyState[kKeyStateArraySize];
    ToUnicodeInfo info;
};

template <typename Function>
bool Find(const pe::Image& image, const char* name, Function& function)
{
    function = reinterpret_cast<Function>(pe::FindExport(image, name));
    return function != nullptr;
}

void KeyEvent(std::uint32_t virtualKey, std::uint32_t scanCode, std::uint32_t flags)
{
    Calls()
        .Add()
        .Add("callback(")
        .AddHex(virtualKey)
        .Add(", ")
        .AddHex(scanCode)
        .Add(", ")
        .AddHex(flags)
        .Add(")");
}

// The log against the calls expected, line by line.
template <std::size_t N>
void ExpectCalls(Report& report, const char* const (&expected)[N])
{
    report.ExpectEqual(static_cast<std::uint32_t>(Calls().size()), N, "the number of calls");
    for (std::size_t i = 0; i < N && i < Calls().size(); ++i)
        report.ExpectText(Calls()[i], expected[i]);
}

// ---------------------------------------------------------------- the cases

void EntryPoint(Report& report, const Driver& d, const pe::Image& image)
{
    report.Begin(d.dll, "the entry point answers 1 and makes no call");
    Calls().Clear();
    report.ExpectEqual(static_cast<std::uint32_t>(pe::CallEntry(image, pe::kProcessAttach)), 1,
                       "the result");
    report.ExpectEqual(static_cast<std::uint32_t>(Calls().size()), 0, "the number of calls");
    report.End();
}

void GetInfoBlock(Report& report, const Driver& d, const char* what, std::int32_t id,
                  const std::int32_t* words, std::size_t count)
{
    report.Begin(d.dll, what);
    std::int32_t block[4] = {0x55, 0x55, 0x55, 0x55};
    report.ExpectEqual(static_cast<std::uint32_t>(d.getInfo(0, id, block)), 1, "the result");
    for (std::size_t i = 0; i < count; ++i)
        report.ExpectEqual(static_cast<std::uint32_t>(block[i]),
                           static_cast<std::uint32_t>(words[i]), "a word of the block");
    report.End();
}

// A refused call: its result, and last error 87.
void Refused(Report& report, std::int32_t result, std::uint32_t expected = 0)
{
    report.ExpectEqual(static_cast<std::uint32_t>(result), expected, "the result");
    report.ExpectEqual(Settings().lastError, kErrorInvalidParameter, "the last error");
    Settings().lastError = 0;
}

void Information(Report& report, const Driver& d)
{
    static constexpr std::int32_t kToUnicode[] = {36, 2};
    static constexpr std::int32_t kDefaults[] = {500, 20, -1, -1};
    static constexpr std::int32_t kSelections[] = {250, 1000, 2, 30};
    GetInfoBlock(report, d, "GetInfo 0: the to-Unicode block's size and 2 characters", 0,
                 kToUnicode, 2);
    GetInfoBlock(report, d, "GetInfo 1 before SetMode: 500 ms, 20 a second", 1, kDefaults, 4);
    GetInfoBlock(report, d, "GetInfo 2: the bounds 250..1000 ms, 2..30 a second", 2, kSelections,
                 4);

    report.Begin(d.dll, "GetInfo without a block, and GetInfo 3: 0 and last error 87");
    std::int32_t block[4] = {};
    Settings().lastError = 0;
    Refused(report, d.getInfo(0, 1, nullptr));
    Refused(report, d.getInfo(0, 3, block));
    report.End();
}

void Clamping(Report& report, const Driver& d)
{
    for (const Clamp& c : kClamps) {
        pe::Text what;
        what.Add("SetMode {")
            .AddDecimal(c.delay)
            .Add(", ")
            .AddDecimal(c.rate)
            .Add("} stores {")
            .AddDecimal(c.storedDelay)
            .Add(", ")
            .AddDecimal(c.storedRate)
            .Add("}");
        report.Begin(d.dll, what.str());
        const std::int32_t settings[2] = {c.delay, c.rate};
        report.ExpectEqual(static_cast<std::uint32_t>(d.setMode(0, 1, settings)), 1, "the result");
        std::int32_t block[4] = {};
        d.getInfo(0, 1, block);
        report.ExpectEqual(static_cast<std::uint32_t>(block[0]),
                           static_cast<std::uint32_t>(c.storedDelay), "the delay");
        report.ExpectEqual(static_cast<std::uint32_t>(block[1]),
                           static_cast<std::uint32_t>(c.storedRate), "the rate");
        report.End();
    }
    report.Begin(d.dll, "SetMode 0, 2 or without settings: 0, last error 87, nothing changed");
    const std::int32_t settings[2] = {700, 10};
    Settings().lastError = 0;
    for (std::int32_t id : {0, 2})
        Refused(report, d.setMode(0, id, settings));
    Refused(report, d.setMode(0, 1, nullptr));
    std::int32_t block[4] = {};
    d.getInfo(0, 1, block);
    report.ExpectEqual(static_cast<std::uint32_t>(block[0]), 1000, "the delay");
    report.End();
}

// One call for one key event; the character slot it wrote.
std::uint32_t Character(Driver& d, std::uint32_t vkey, std::uint32_t event, std::uint32_t& result)
{
    std::uint32_t count = kUnwritten;
    std::uint32_t shiftStates[2] = {kUnwritten, kUnwritten};
    std::uint32_t characters[2] = {kUnwritten, kUnwritten};
    result = d.vkeyToUnicode(vkey, event, d.keyState, &d.info, 2, &count, shiftStates, characters);
    return characters[0];
}

void Typed(Report& report, Driver& d, const Layout& layout, const Typing& typing)
{
    report.Begin(d.dll, typing.what);
    Settings().letterSwitch = typing.letterSwitch;
    Calls().Clear();
    for (const Step& step : typing.steps) {
        if (step.vkey == kEnd.vkey)
            break;
        std::uint32_t result = 0;
        report.ExpectEqual(Character(d, step.vkey, step.event, result), step.character,
                           "a character");
        report.ExpectEqual(result, 0, "a result");
    }
    // The Nordic DLL reads the letter switch at each press of its two keys:
    // the key opened, the value read, the key closed, or only the open when
    // the key is missing. The others never read it.
    std::size_t reads = 0;
    for (const Step& step : typing.steps) {
        bool switched = step.vkey == VK_OEM_3 || step.vkey == VK_OEM_7;
        reads += step.vkey != kEnd.vkey && switched && step.event == Down;
    }
    std::size_t perRead = typing.letterSwitch < 0 ? 1 : 3;
    std::size_t expected = layout.readsLetterSwitch ? reads * perRead : 0;
    report.ExpectEqual(static_cast<std::uint32_t>(Calls().size()),
                       static_cast<std::uint32_t>(expected), "the number of registry calls");
    for (std::size_t i = 0; i < Calls().size() && i < expected; ++i)
        report.ExpectText(Calls()[i], kLetterSwitchRead[i % perRead]);
    Settings().letterSwitch = kNoSwitch;
    report.End();
}

void Characters(Report& report, Driver& d, const Layout& layout)
{
    report.Begin(d.dll, "InitStates clears the key states and the Alt+number entry");
    for (std::uint8_t& state : d.keyState)
        state = 0xFF;
    report.ExpectEqual(static_cast<std::uint32_t>(d.initStates(0, d.keyState, &d.info)), 1,
                       "the result");
    bool cleared = true;
    for (std::uint8_t state : d.keyState)
        cleared = cleared && state == 0;
    report.Expect(cleared, "a key state is not 0");
    report.End();

    for (std::size_t i = 0; i < layout.typingCount; ++i)
        Typed(report, d, layout, layout.typing[i]);

    report.Begin(d.dll, "VKeyToUnicode with one character slot: 87, last error 87");
    std::uint32_t count = kUnwritten, shiftState = kUnwritten, character = kUnwritten;
    Settings().lastError = 0;
    Refused(report,
            static_cast<std::int32_t>(d.vkeyToUnicode('A', Down, d.keyState, &d.info, 1, &count,
                                                      &shiftState, &character)),
            kErrorInvalidParameter);
    report.ExpectEqual(character, kUnwritten, "the character slot");
    report.End();

    report.Begin(d.dll, "VKeyToUnicode without a key state: the core library's towlower");
    Calls().Clear();
    std::uint32_t characters[2] = {kUnwritten, kUnwritten};
    report.ExpectEqual(
        d.vkeyToUnicode('A', Down, nullptr, nullptr, 0, &count, &shiftState, characters), 0,
        "the result");
    report.ExpectEqual(characters[0], 'a', "the character");
    report.ExpectEqual(static_cast<std::uint32_t>(Calls().size()), 1, "the number of calls");
    if (Calls().size() == 1)
        report.ExpectText(Calls()[0], "towlower(0x41)");
    report.End();
}

// The start routine that InitializeEx gave CreateThread, called as the
// system calls it: in the system's convention (on x86 it pops its
// parameter), it runs the interrupt thread, which ends when the stand-ins
// refuse to bind its interrupt.
void ThreadStart(Report& report, const Driver& d)
{
    report.Begin(d.dll, "the thread's start routine: the system's convention, then the thread");
    Calls().Clear();
    if (Settings().threadStart == nullptr) {
        report.Expect(false, "InitializeEx started no thread");
    } else {
        StartRoutineCall call =
            CallStartRoutine(Settings().threadStart, Settings().threadParameter);
        report.Expect(call.keptConvention,
                      "the start routine returned in another convention than the system's");
        report.ExpectEqual(call.result, 0, "the thread's result");
        ExpectCalls(report, kThreadCalls);
    }
    report.End();
}

void StartUp(Report& report, Driver& d)
{
    report.Begin(d.dll, "InitializeEx: the start-up calls in order, then 1");
    Calls().Clear();
    report.ExpectEqual(static_cast<std::uint32_t>(d.initializeEx(KeyEvent)), 1, "the result");
    ExpectCalls(report, kStartUpCalls);
    report.End();

    report.Begin(d.dll, "PowerHandler(1): the setting sent again, the sequence marked");
    Calls().Clear();
    d.powerHandler(1);
    ExpectCalls(report, kPowerOffCalls);
    report.ExpectEqual(WindowWord(kControlWindow, kPowerSequenceRegister), kPowerOffEnd,
                       "the power sequence register");
    report.ExpectEqual(WindowWord(kGpioWindow, kGpioEdgeDetect), 1, "the GPIO edge register");
    report.End();
}

// ---------------------------------------------------------------- the program

std::uintptr_t ParseAddress(const char* text)
{
    std::uintptr_t value = 0;
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        text += 2;
    for (; *text != '\0'; ++text) {
        char c = *text;
        unsigned digit = c >= '0' && c <= '9'   ? c - '0'
                         : c >= 'a' && c <= 'f' ? c - 'a' + 10
                         : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                : 16;
        if (digit == 16)
            return 0;
        value = value << 4 | digit;
    }
    return value;
}

bool SameText(const char* a, const char* b)
{
    for (; *a == *b; ++a, ++b) {
        if (*a == '\0')
            return true;
    }
    return false;
}

const char* BaseName(const char* path)
{
    const char* name = path;
    for (const char* p = path; *p != '\0'; ++p) {
        if (*p == '/')
            name = p + 1;
    }
    return name;
}

}  // namespace

int Main(int argc, char** argv, void (*ownCases)(Report&))
{
    Report report;
    if (ownCases != nullptr)
        ownCases(report);
    const Layout* layout = nullptr;
    for (const Layout& l : kLayouts) {
        if (argc == 4 && SameText(argv[1], l.name))
            layout = &l;
    }
    std::uintptr_t base = argc == 4 ? ParseAddress(argv[3]) : 0;
    if (layout == nullptr || base == 0) {
        report.Begin("dll_cases", "usage: dll_cases nordic|brazil|latam DLL BASE");
        report.Expect(false, "bad arguments");
        report.End();
        return report.Finish();
    }

    static Driver d;
    d.dll = BaseName(argv[2]);
    pe::Image image;
    pe::Text error;
    report.Begin(d.dll, "loads away from its preferred base, every import bound");
    bool loaded = pe::Load(argv[2], base, StandInResolver(), image, error);
    report.Expect(loaded, error.str());
    if (loaded) {
        report.Expect(image.preferredBase != base, "it was loaded at its preferred base");
        report.Expect(image.relocationCount > 0, "no word was relocated");
        bool found = Find(image, "KeybdDriverGetInfo", d.getInfo) &&
                     Find(image, "KeybdDriverSetMode", d.setMode) &&
                     Find(image, "KeybdDriverInitializeEx", d.initializeEx) &&
                     Find(image, "KeybdDriverPowerHandler", d.powerHandler) &&
                     Find(image, "KeybdDriverInitStates", d.initStates) &&
                     Find(image, "KeybdDriverVKeyToUnicode", d.vkeyToUnicode);
        report.Expect(found, "an export is missing");
        loaded = found;
    }
    report.End();
    if (!loaded)
        return report.Finish();

    EntryPoint(report, d, image);
    Information(report, d);
    Clamping(report, d);
    Characters(report, d, *layout);
    StartUp(report, d);
    ThreadStart(report, d);
    return report.Finish();
}

}  // namespace dll_cases
