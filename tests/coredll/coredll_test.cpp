// The emulated core library and QZlib, called as a driver DLL calls them:
// the system's semantics over the emulation, and the calls and arguments it
// refuses, each naming the call.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/coredll/calls.h"
#include "host/coredll/exports.h"
#include "host/coredll/refusals.h"
#include "host/coredll/register_pages.h"
#include "host/handheld.h"
#include "host/host.h"

namespace {

using namespace coredll;
using namespace coredll::system;

// Every test starts from a fresh emulation with a simulated clock and calls the system's functions
// directly. Hardware, registry and fault states are arranged through the host side, and the
// results are read from the calls or back from the host. A failure the system reports comes back
// as a return value, while a call that is refused reaches the installed handler, which throws, so
// control leaves the call and lands in the helper that compares the message.
constexpr Word kWaitObject0 = 0;
constexpr Word kWaitTimeout = 258;
constexpr Word kWaitFailed = 0xFFFFFFFF;
constexpr std::int32_t kErrorFileNotFound = 2;

// A refusal, as the test sees it: the message, thrown.
struct Refused : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Throwing keeps a refused call from going on with its bad arguments. The separate exception type
// lets the catch in ExpectRefused take refusals alone, so another exception still fails the test.
[[noreturn]] void Throw(const std::string& message)
{
    throw Refused(message);
}

// The call must be refused, with a message that has every one of `says`.
template <typename Call>
void ExpectRefused(Call call, const std::vector<std::string>& says)
{
    // A call that returns is recorded as a failure without ending the test. That branch reads the
    // first of `says`, so the list must not be empty.
    try {
        call();
        ADD_FAILURE() << "not refused: " << says.front();
    } catch (const Refused& refused) {
        // Each part is searched for by itself, so a test can leave out what varies, such as a
        // handle's value between "EventModify: handle" and "is a thread".
        for (const std::string& part : says)
            EXPECT_NE(std::string(refused.what()).find(part), std::string::npos)
                << part << " in: " << refused.what();
    }
}

// The registry's predefined roots are fixed numbers, not handles that some call returned, so they
// are cast to the handle type.
Handle Key(std::uintptr_t predefined)
{
    return reinterpret_cast<Handle>(predefined);
}

class CoreLibrary : public ::testing::Test {
protected:
    // Tests count on the reset: one expects a tick count of exactly 100 after advancing 100 ms,
    // another expects no window before it adds one. The handler is installed here each time
    // because TearDown removes it.
    void SetUp() override
    {
        host::SetClockMode(host::ClockMode::Simulated);
        host::ResetEmulation();
        SetRefusalHandler(Throw);
    }
    void TearDown() override { SetRefusalHandler(nullptr); }
};

// ---------------------------------------------------------------- the exports

// Every function of the device DLLs' .def files, by name or by the ordinal
// it is imported by, from the library it names.
TEST_F(CoreLibrary, ExportsEveryImportOfTheDefinitionFiles)
{
    const std::regex library(R"(^LIBRARY\s+(\S+))");
    // Group 1 is the name, group 2 a decoration that is dropped, and group 4 the ordinal: an
    // indented "Name@8 @12 NONAME" gives "Name" and 12. Unindented lines such as section headings
    // do not match, and the trailing \s* also takes a carriage return.
    const std::regex function(R"(^\s+(\w+)(@\d+)?(\s+@(\d+)\s+NONAME)?\s*$)");
    int found = 0;
    for (const char* file : {COREDLL_DEF, QZLIB_DEF}) {
        std::ifstream in(file);
        std::string line, dll;
        std::smatch match;
        while (std::getline(in, line)) {
            // The library's name holds for all function lines after it, so LIBRARY has to come
            // before them in the file.
            if (std::regex_search(line, match, library)) {
                dll = match[1];
            } else if (std::regex_match(line, match, function)) {
                std::string name = match[1];
                // Zero stands for "no ordinal" and sends the lookup by name. A function with an
                // ordinal is looked up by that alone, with a null name, as its import would be.
                auto ordinal =
                    static_cast<std::uint16_t>(match[4].matched ? std::stoi(match[4]) : 0);
                std::uintptr_t address = ordinal != 0 ? FindExport(dll.c_str(), nullptr, ordinal)
                                                      : FindExport(dll.c_str(), name.c_str(), 0);
                EXPECT_NE(address, 0u) << dll << " " << name << " @" << ordinal;
                ++found;
            }
        }
    }
    // Without the count, a file that did not open or a pattern that matched nothing would pass,
    // since the loop would have checked nothing.
    EXPECT_EQ(found, 28);
    EXPECT_NE(FindExport("COREDLL.DLL", "GetTickCount", 0), 0u);  // libraries without case
    // An unknown name, library or ordinal is answered with address 0 and not refused.
    EXPECT_EQ(FindExport("coredll.dll", "Sleep", 0), 0u);
    EXPECT_EQ(FindExport("kernel32.dll", "GetTickCount", 0), 0u);
    EXPECT_EQ(FindExport("coredll.dll", nullptr, 195), 0u);
}

// ---------------------------------------------------------------- events and waits

TEST_F(CoreLibrary, NamedEventCreatedAgainIsTheSameWithAlreadyExists)
{
    // The 5 is only a mark: a first named creation must replace it with 0, and an unnamed one must
    // leave it as it is.
    SetLastError(5);
    Handle first = CreateEventW(nullptr, kTrue, kFalse, u"DisplayStandbyEvent");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GetLastError(), 0u);
    Handle again = CreateEventW(nullptr, kTrue, kFalse, u"DisplayStandbyEvent");
    EXPECT_EQ(again, first);
    // 183 is ERROR_ALREADY_EXISTS. The call still succeeds and returns the first handle, so the
    // last error is the one sign that the event was there before.
    EXPECT_EQ(GetLastError(), 183u);

    SetLastError(5);
    Handle unnamed = CreateEventW(nullptr, kFalse, kFalse, nullptr);
    EXPECT_NE(CreateEventW(nullptr, kFalse, kFalse, nullptr), unnamed);
    EXPECT_EQ(GetLastError(), 5u);  // an unnamed creation says nothing
}

TEST_F(CoreLibrary, EventModifySetsResetsAndPulses)
{
    Handle event = CreateEventW(nullptr, kFalse, kFalse, nullptr);
    EXPECT_EQ(EventModify(event, kEventSet), kTrue);
    // A time-out of 0 only polls. This wait consumes the signal of the auto-reset event, so the
    // next one times out.
    EXPECT_EQ(WaitForSingleObject(event, 0), kWaitObject0);
    EXPECT_EQ(WaitForSingleObject(event, 0), kWaitTimeout);  // auto-reset
    EventModify(event, kEventSet);
    EventModify(event, kEventReset);
    EXPECT_EQ(WaitForSingleObject(event, 0), kWaitTimeout);
    EventModify(event, kEventPulse);  // no waiter: it stays reset
    EXPECT_EQ(WaitForSingleObject(event, 0), kWaitTimeout);
    ExpectRefused([&] { EventModify(event, 4); }, {"EventModify: operation 4"});
}

// A wait's time-out ends on the emulation's clock, in a thread the core
// library started at a routine of the system's convention.
struct TimedWait {
    // The test never sets this event, so the wait can end only by its time-out.
    Handle event;
    Word timeout;
    // This value is no wait result, so finding it unchanged shows that the wait has not returned
    // yet.
    Word result = 0xDEAD;
    Word endedAt = 0;
};

Word CORE_SYSTEM_API WaitOnce(void* parameter)
{
    auto* wait = static_cast<TimedWait*>(parameter);
    wait->result = WaitForSingleObject(wait->event, wait->timeout);
    wait->endedAt = GetTickCount();
    return 0;
}

TEST_F(CoreLibrary, ThreadWaitsOutItsTimeOutOnTheSimulatedClock)
{
    TimedWait wait{CreateEventW(nullptr, kFalse, kFalse, nullptr), 100};
    Word id = 0;
    Handle thread = CreateThread(nullptr, 0, WaitOnce, &wait, 0, &id);
    ASSERT_NE(thread, nullptr);
    EXPECT_NE(id, 0u);
    // The new thread must be in its wait before the clock moves. If it began waiting only at 99,
    // its 100 ms would end at 199 and the checks below would fail.
    host::WaitUntilIdle();
    // The steps of 99 and 1 pin the boundary: the wait is still pending at 99 and ends at exactly
    // 100.
    host::AdvanceTime(99);
    EXPECT_EQ(wait.result, 0xDEADu);
    host::AdvanceTime(1);
    EXPECT_EQ(wait.result, kWaitTimeout);
    EXPECT_EQ(wait.endedAt, 100u);
    EXPECT_EQ(CeSetThreadPriority(thread, 145), kTrue);
    // Reading the priority back from the host shows that the call took effect, beyond its
    // returning true.
    EXPECT_EQ(host::ThreadPriority(thread), 145);
}

TEST_F(CoreLibrary, ThreadCreationRefusesWhatTheSystemDoesNotTake)
{
    int attributes = 0;
    ExpectRefused([] { CreateThread(nullptr, 0, nullptr, nullptr, 0, nullptr); },
                  {"CreateThread: no start routine"});
    ExpectRefused([&] { CreateThread(&attributes, 0, WaitOnce, nullptr, 0, nullptr); },
                  {"CreateThread: security attributes"});
    ExpectRefused([] { CreateThread(nullptr, 0, WaitOnce, nullptr, 4, nullptr); },
                  {"CreateThread: creation flags 0x00000004"});
    // Here the arguments are acceptable and the host fails the creation, so the caller gets a null
    // handle and no refusal.
    host::SetFault(&host::Faults::threadCreationFails, true);
    EXPECT_EQ(CreateThread(nullptr, 0, WaitOnce, nullptr, 0, nullptr), nullptr);
}

// NULL and INVALID_HANDLE_VALUE fail as the system fails them; any other
// value that is no open object of the call's kind is refused.
TEST_F(CoreLibrary, HandlesAreCheckedForTheirKind)
{
    TimedWait wait{CreateEventW(nullptr, kFalse, kFalse, nullptr), 0};
    // The thread is there to give an open handle of the wrong kind, which the refusal must name by
    // its kind.
    Handle thread = CreateThread(nullptr, 0, WaitOnce, &wait, 0, nullptr);
    Handle event = wait.event;
    EXPECT_EQ(WaitForSingleObject(nullptr, 0), kWaitFailed);
    EXPECT_EQ(EventModify(nullptr, kEventPulse), kFalse);
    ExpectRefused([&] { EventModify(thread, kEventSet); }, {"EventModify: handle", "is a thread"});
    ExpectRefused([&] { WaitForSingleObject(thread, 0); }, {"WaitForSingleObject", "a thread"});
    ExpectRefused([&] { DeviceIoControl(event, 1, nullptr, 0, nullptr, 0, nullptr, nullptr); },
                  {"DeviceIoControl", "is an event, not an open device"});
    ExpectRefused([] { WaitForSingleObject(reinterpret_cast<Handle>(0x1234), 0); },
                  {"WaitForSingleObject: handle 0x00001234 is no open object"});
    ExpectRefused([&] { CeSetThreadPriority(event, 145); }, {"CeSetThreadPriority"});
    EXPECT_EQ(CloseHandle(event), kTrue);
    // The handle worked as an event until it was closed; after that its value counts as no open
    // object.
    ExpectRefused([&] { EventModify(event, kEventSet); }, {"no open object"});
}

// ---------------------------------------------------------------- interrupts

TEST_F(CoreLibrary, InterruptIsBoundOnceAndAcknowledged)
{
    Handle event = CreateEventW(nullptr, kFalse, kFalse, nullptr);
    Handle other = CreateEventW(nullptr, kFalse, kFalse, nullptr);
    int data = 0;
    // This refusal must bind nothing, since the next check expects interrupt 29 to be unbound
    // still, and the binding after it must succeed.
    ExpectRefused([&] { InterruptInitialize(29, event, &data, 4); },
                  {"InterruptInitialize: data for the board's interrupt-enable routine"});
    ExpectRefused([] { InterruptDone(29); },
                  {"InterruptDone: system interrupt 29 was never bound"});
    EXPECT_EQ(InterruptInitialize(29, event, nullptr, 0), kTrue);
    // A binding is exclusive on both sides: interrupt 29 takes no second event, and the event
    // bound to 29 cannot serve interrupt 30 as well. Both fail with false and are not refused.
    EXPECT_EQ(InterruptInitialize(29, other, nullptr, 0), kFalse);
    EXPECT_EQ(InterruptInitialize(30, event, nullptr, 0), kFalse);
    // Raising the interrupt sets the bound event, so a wait with no time-out finds it signalled at
    // once.
    host::RaiseInterrupt(29);
    EXPECT_EQ(WaitForSingleObject(event, 0), kWaitObject0);
    InterruptDone(29);
    // The failed attempt to bind 30 left nothing behind, so acknowledging it is refused.
    ExpectRefused([] { InterruptDone(30); }, {"InterruptDone: system interrupt 30"});
}

// ---------------------------------------------------------------- devices

TEST_F(CoreLibrary, DeviceIsOpenedByItsWideNameAndReadThrough)
{
    Handle spi = CreateFileW(u"SPI1:", kGenericRead | kGenericWrite, 3, nullptr, kOpenExisting,
                             kFileFlagWriteThrough, nullptr);
    ASSERT_NE(spi, kInvalidHandleValue);
    // These two bytes are what the emulated controller answers to the transaction below. The
    // returned count is therefore 2, although the buffer has room for 16.
    host::TheHandheld().controller.Queue({0x31, 0xB1});
    std::uint8_t command = host::handheld::kReadKeyCodes;
    std::uint8_t codes[16] = {};
    Word returned = 0;
    EXPECT_EQ(DeviceIoControl(spi, host::handheld::kSpiTransaction, &command, 1, codes, 16,
                              &returned, nullptr),
              kTrue);
    EXPECT_EQ(returned, 2u);
    EXPECT_EQ(codes[1], 0xB1);
    ExpectRefused([&] { DeviceIoControl(spi, 1, nullptr, 1, nullptr, 0, nullptr, nullptr); },
                  {"DeviceIoControl: the input buffer is NULL with a size of 1 bytes"});
    // Any non-null address will do, because the block's presence alone is refused.
    int overlapped = 0;
    ExpectRefused([&] { DeviceIoControl(spi, 1, nullptr, 0, nullptr, 0, nullptr, &overlapped); },
                  {"DeviceIoControl: an OVERLAPPED block"});
    EXPECT_EQ(CloseHandle(spi), kTrue);
    ExpectRefused([&] { CloseHandle(spi); }, {"CloseHandle: handle", "no open object"});

    // An absent device is an ordinary failure: opening gives the invalid handle, and a control
    // call on that handle returns false without a refusal.
    host::TheHandheld().spi.SetPresent(false);
    EXPECT_EQ(CreateFileW(u"SPI1:", kGenericRead | kGenericWrite, 3, nullptr, kOpenExisting,
                          kFileFlagWriteThrough, nullptr),
              kInvalidHandleValue);
    EXPECT_EQ(DeviceIoControl(kInvalidHandleValue, 1, nullptr, 0, nullptr, 0, nullptr, nullptr),
              kFalse);
}

// A narrow name handed over as a wide one reads as pairs of its bytes.
TEST_F(CoreLibrary, NameThatIsNotWideIsRefused)
{
    // In little-endian order the bytes 'S' (0x53) and 'P' (0x50) read as the one character U+5053,
    // which the message reports at position 0.
    const char narrow[] = "SPI1:\0";
    auto asWide = reinterpret_cast<const WideChar*>(narrow);
    ExpectRefused([&] { CreateFileW(asWide, kGenericRead, 3, nullptr, kOpenExisting, 0, nullptr); },
                  {"CreateFileW: the device's name holds U+5053 at character 0",
                   "a narrow name passed as a wide one"});
    // With 261 characters before its terminator, the name has no end within the 260 that are
    // searched.
    std::u16string endless(kMaxPath + 1, u'x');
    ExpectRefused([&] { CreateEventW(nullptr, kFalse, kFalse, endless.c_str()); },
                  {"CreateEventW: the event's name has no end within 260 characters"});
    ExpectRefused([] { CreateFileW(u"SPI1:", kGenericRead, 3, nullptr, 2, 0, nullptr); },
                  {"CreateFileW: disposition 2"});
}

// ---------------------------------------------------------------- registry

TEST_F(CoreLibrary, RegistryValueIsReadUnderAnOpenedKey)
{
    host::TheHandheld().registry.SetDword(platform::RegistryRoot::CurrentUser, "SOFTWARE\\QZ",
                                          "NRDkbswitch", 1);
    Handle key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(Key(kHkeyCurrentUser), u"SOFTWARE\\QZ", 0, 0xF003F, &key), 0);
    // The size goes in as the buffer's capacity, 4 bytes here, so it must be set before the query.
    Word type = 0, value = 0, size = sizeof value;
    EXPECT_EQ(RegQueryValueExW(key, u"NRDkbswitch", nullptr, &type,
                               reinterpret_cast<std::uint8_t*>(&value), &size),
              0);
    EXPECT_EQ(value, 1u);
    // Type 4 is REG_DWORD.
    EXPECT_EQ(type, 4u);
    EXPECT_EQ(RegCloseKey(key), 0);
    ExpectRefused([&] { RegCloseKey(key); }, {"RegCloseKey: handle"});

    // The value was set under the current user only, so the same path under the local machine is
    // not found. That is an error code for the caller, not a refusal.
    Handle missing = nullptr;
    EXPECT_EQ(RegOpenKeyExW(Key(kHkeyLocalMachine), u"SOFTWARE\\QZ", 0, 0, &missing),
              kErrorFileNotFound);
    ExpectRefused([&] { RegOpenKeyExW(Key(0x80000003), u"x", 0, 0, &missing); },
                  {"RegOpenKeyExW: key 0x80000003"});
    ExpectRefused([&] { RegOpenKeyExW(Key(kHkeyCurrentUser), u"x", 1, 0, &missing); },
                  {"RegOpenKeyExW: options 0x00000001"});
}

// ---------------------------------------------------------------- display, windows, remote access

TEST_F(CoreLibrary, DisplayEscapeGoesThroughTheWholeDisplaysContext)
{
    // The 4 set here must come back as the third word of the escape's answer.
    host::TheHandheld().display.SetPowerState(4);
    Handle context = GetDC(nullptr);
    ASSERT_NE(context, nullptr);
    Word answer[3] = {};
    EXPECT_EQ(ExtEscape(context, static_cast<std::int32_t>(host::handheld::kEscapePowerState), 0,
                        nullptr, sizeof answer, reinterpret_cast<char*>(answer)),
              1);
    EXPECT_EQ(answer[2], 4u);
    // A null context is answered with -1, while a negative input size is refused.
    EXPECT_EQ(ExtEscape(nullptr, 0x1804, 0, nullptr, 0, nullptr), -1);
    EXPECT_EQ(ReleaseDC(nullptr, context), 1);
    int window = 0;
    ExpectRefused([&] { GetDC(&window); }, {"GetDC: window"});
    ExpectRefused([&] { ExtEscape(context, 0x1804, -1, nullptr, 0, nullptr); },
                  {"ExtEscape: the input's size -1 is negative"});
}

TEST_F(CoreLibrary, WindowIsFoundByClassAndName)
{
    EXPECT_EQ(FindWindowW(u"QZUTIL", u"QZUTIL"), nullptr);
    host::TheHandheld().windows.SetQzutilPresent(true);
    Handle window = FindWindowW(u"QZUTIL", u"QZUTIL");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(PostMessageW(window, 0x400, 0, 0), kTrue);
}

// The handheld's RASCONN records, 52 bytes each, behind the emulation's
// count of connections.
TEST_F(CoreLibrary, RemoteAccessConnectionsAreFiftyTwoByteRecords)
{
    host::TheHandheld().remoteAccess.SetActiveConnections(2);
    // The caller states the record size in the first word. The 130 words make 520 bytes, room for
    // ten records of 52.
    Word records[130] = {52};
    Word size = 520, count = 0;
    EXPECT_EQ(RasEnumConnections(records, &size, &count), 0u);
    EXPECT_EQ(count, 2u);
    // The second record starts 52 bytes in, carries its own size word, and has its name 8 bytes
    // from its start. Names count from 1, hence "Connection 2".
    const auto* second = reinterpret_cast<const std::uint8_t*>(records) + 52;
    Word recordSize = 0;
    std::memcpy(&recordSize, second, 4);
    EXPECT_EQ(recordSize, 52u);
    std::u16string name(reinterpret_cast<const WideChar*>(second + 8));
    EXPECT_EQ(name, u"Connection 2");

    records[0] = 60;
    ExpectRefused([&] { RasEnumConnections(records, &size, &count); },
                  {"RasEnumConnections: the first record's size word is 60"});
    records[0] = 52;
    // Eleven records need 11 * 52 = 572 bytes, more than the 520 given.
    host::TheHandheld().remoteAccess.SetActiveConnections(11);
    ExpectRefused([&] { RasEnumConnections(records, &size, &count); },
                  {"11 connections do not fit a buffer of 520 bytes"});
}

// ---------------------------------------------------------------- QZlib

TEST_F(CoreLibrary, WindowOfVACopyStandsForItsKernelAddress)
{
    void* window = nullptr;
    ASSERT_EQ(VACopy(&window, host::handheld::kSharedPageBase, host::handheld::kSharedPageSize,
                     kPageReadWrite | kPageNoCache),
              1);
    RegisterPlace place{};
    // An address inside the window is traced back to the kernel address at the same offset, here
    // 0x604.
    ASSERT_TRUE(FindRegisterPlace(reinterpret_cast<std::uintptr_t>(window) + 0x604, place));
    EXPECT_EQ(place.kernel, host::handheld::kSharedPageBase + 0x604);
    ExpectRefused([&] { VACopy(&window, host::handheld::kGpioBase, 0x20, 0x02); },
                  {"VACopy: protection 0x00000002"});
    // A count of 1 makes the very next mapping fail, and VACopy reports that with 0.
    host::SetFault(&host::Faults::mappingsUntilFailure, 1u);
    EXPECT_EQ(VACopy(&window, host::handheld::kGpioBase, 0x20, kPageReadWrite), 0);
}

TEST_F(CoreLibrary, ConfiguredPriorityIsReadByQzlib)
{
    Word priority = 0;
    // This function returns 1 for success and 0 when the value is missing, the reverse of the
    // registry calls, where 0 is success.
    EXPECT_EQ(GetCedarThreadPriority(host::handheld::kDriverKey, &priority), 0);
    host::TheHandheld().registry.SetDword(platform::RegistryRoot::LocalMachine,
                                          host::handheld::kDriverKey, "Priority256", 100);
    EXPECT_EQ(GetCedarThreadPriority(host::handheld::kDriverKey, &priority), 1);
    EXPECT_EQ(priority, 100u);
}

// ---------------------------------------------------------------- the rest

TEST_F(CoreLibrary, CompareExchangeSwapsOnlyAnEqualWord)
{
    alignas(4) std::int32_t words[2] = {7, 0};
    // The arguments are target, new value and expected value. Expecting 6 leaves the 7 in place;
    // expecting 7 stores 9. Both calls return the old 7, so only the word itself shows whether the
    // swap happened.
    EXPECT_EQ(InterlockedCompareExchange(&words[0], 9, 6), 7);
    EXPECT_EQ(words[0], 7);
    EXPECT_EQ(InterlockedCompareExchange(&words[0], 9, 7), 7);
    EXPECT_EQ(words[0], 9);
    // The alignment of the array makes an offset of 2 surely misaligned, and its second word keeps
    // the four bytes addressed inside the array.
    auto* misaligned = reinterpret_cast<std::int32_t*>(reinterpret_cast<char*>(words) + 2);
    ExpectRefused([&] { InterlockedCompareExchange(misaligned, 1, 0); },
                  {"InterlockedCompareExchange: target"});
}

TEST_F(CoreLibrary, DebugOutputIsATraceLineWithoutItsEnd)
{
    // Taking the trace empties it, so the count of one below covers only the line written next.
    host::TakeTrace();
    OutputDebugStringW(u"GetTickCount() = 0\r\n");
    std::vector<host::TraceRecord> trace = host::TakeTrace();
    ASSERT_EQ(trace.size(), 1u);
    const auto* line = std::get_if<host::DebugLine>(&trace[0].body);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->text, "GetTickCount() = 0");
}

TEST_F(CoreLibrary, LowerCaseIsTheEmulationsConversion)
{
    // The qualification picks the emulation's function over the C library's of the same name.
    EXPECT_EQ(system::towlower(u'A'), u'a');
    EXPECT_EQ(system::towlower(u'z'), u'z');
    EXPECT_EQ(system::towlower(0xC0), 0xC0);  // as the Linux build's platform layer converts
}

}  // namespace
