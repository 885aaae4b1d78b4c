// The device models, driven the way the driver drives them.

#include <gtest/gtest.h>

#include <cstring>

#include "host/host.h"
#include "platform/platform.h"
#include "platform/qzlib.h"
#include "platform/registers.h"

namespace {

using platform::Handle;

// Exchange uses this one address in both directions: the byte to send is written here and the
// answer is read back from here. The next write would start another exchange, so the answer has to
// be read before it.
constexpr std::uint32_t kSspData = 0xA307006C;
constexpr std::uint32_t kSspStatus = 0xA3070074;
// Exchange polls bit 0x400 here before it sends, and a set bit means wait.
constexpr std::uint32_t kGpioLevel = 0xA3440000;
// The tests bracket a frame with bit 0x2000000 of these two registers: a write to kGpioClear opens
// it and a write to kGpioSet closes it. The tests that look for a frame in the trace take the
// trace after the closing write.
constexpr std::uint32_t kGpioSet = 0xA3440008;
constexpr std::uint32_t kGpioClear = 0xA344000C;

class Devices : public ::testing::Test {
protected:
    // The models are reached through host::TheHandheld(), which the tests share. Several tests set
    // faults or mark a device absent and never undo it, so they rely on the reset here to begin
    // with working devices, no held codes and an empty trace.
    void SetUp() override
    {
        host::SetClockMode(host::ClockMode::Simulated);
        host::ResetEmulation();
    }
};

// Mirrors the bit order: bit i moves to bit 7 - i, so 0x90 becomes 0x09 and 0x11 becomes 0x88.
// Applying it twice gives the first value back, which is why Exchange can use it for both the byte
// sent and the byte received.
std::uint8_t Reverse(std::uint8_t v)
{
    // Bits are only ever added to r, so it has to start at zero.
    std::uint8_t r = 0;
    for (int i = 0; i < 8; ++i)
        if (v & (1 << i))
            r |= static_cast<std::uint8_t>(0x80 >> i);
    return r;
}

// One byte over the SSP, polling as the driver does; false if the
// controller never answers.
bool Exchange(std::uint8_t send, std::uint8_t* received)
{
    // The bound turns a line that stays high into a false return instead of an endless loop. The
    // read that makes the count 1001 is the one that gives up.
    int polls = 0;
    while (platform::ReadRegister32(kGpioLevel) & 0x400)
        if (++polls > 1000)
            return false;
    // The mirrored byte goes into bits 8 to 15 of the word, so sending 0x90 writes 0x0900. The
    // answer comes back in the low byte instead, which is why the read is eight bits wide and
    // unshifted.
    platform::WriteRegister32(kSspData, std::uint32_t{Reverse(send)} << 8);
    // The wait for the answer gets a full bound of its own, whatever the first wait used up.
    polls = 0;
    // The data register may be read only once bit 0x4 is set. On a false return from either loop
    // *received keeps its old value, so a caller that ignores the result sees the byte from the
    // exchange before.
    while (!(platform::ReadRegister32(kSspStatus) & 0x4))
        if (++polls > 1000)
            return false;
    *received = Reverse(platform::ReadRegister8(kSspData));
    return true;
}

// Expects the trace to hold one record and that record to be a frame. The size check is an EXPECT
// because gtest's ASSERT macros cannot be used in a function that returns a value; with an empty
// trace at(0) then throws, and with another kind of record std::get throws, so the test still
// fails.
host::FrameLine OnlyFrame(const std::vector<host::TraceRecord>& trace)
{
    EXPECT_EQ(trace.size(), 1u);
    return std::get<host::FrameLine>(trace.at(0).body);
}

TEST_F(Devices, DirectReadFrameAnnouncesAndClocksOutTheHeldCodes)
{
    // The codes are queued before the frame opens, so the count announced in the frame is 2.
    host::TheHandheld().controller.Queue({0x05, 0x85});
    platform::WriteRegister32(kGpioSet, 0x2000000);
    platform::WriteRegister32(kGpioClear, 0x2000000);
    std::uint8_t b = 0;
    ASSERT_TRUE(Exchange(0x90, &b));
    // The first 0x11 after the 0x90 fetches the count, and the ones after it fetch the codes in
    // the order they were queued.
    ASSERT_TRUE(Exchange(0x11, &b));
    EXPECT_EQ(b, 2);
    ASSERT_TRUE(Exchange(0x11, &b));
    EXPECT_EQ(b, 0x05);
    ASSERT_TRUE(Exchange(0x11, &b));
    EXPECT_EQ(b, 0x85);
    ASSERT_TRUE(Exchange(0x11, &b));
    EXPECT_EQ(b, 0xFF);  // nothing more
    // Closing the frame comes before TakeTrace, so that the whole frame is there as one record.
    platform::WriteRegister32(kGpioSet, 0x2000000);
    host::FrameLine frame = OnlyFrame(host::TakeTrace());
    EXPECT_EQ(frame.sent, (std::vector<std::uint8_t>{0x90, 0x11, 0x11, 0x11, 0x11}));
    // The two lists run in step: received[i] is the answer to sent[i]. The 0x00 is what came back
    // for the opening 0x90, which the exchanges above did not check.
    EXPECT_EQ(frame.received, (std::vector<std::uint8_t>{0x00, 2, 0x05, 0x85, 0xFF}));
}

TEST_F(Devices, StuckBusyLineExchangesNothingButTheFrameIsStillTraced)
{
    host::TheHandheld().controller.Queue({0x31});
    // Faults are chosen by pointer to member, so the type of the value follows from the field
    // named.
    host::SetFault(&host::Faults::busyStuck, true);
    platform::WriteRegister32(kGpioSet, 0x2000000);
    platform::WriteRegister32(kGpioClear, 0x2000000);
    std::uint8_t b = 0;
    // Exchange gives up in its first loop, before the write to the data register, which is why the
    // frame below has neither sent nor received bytes.
    EXPECT_FALSE(Exchange(0x90, &b));
    platform::WriteRegister32(kGpioSet, 0x2000000);
    // The reads of the busy line that found it high, since no byte went
    // through, are told before the frame: the driver gave up.
    std::vector<host::TraceRecord> trace = host::TakeTrace();
    // An ASSERT, since the lines below index both records and erase one.
    ASSERT_EQ(trace.size(), 2u);
    ASSERT_TRUE(std::holds_alternative<host::StallLine>(trace[0].body));
    // Exchange allows 1000 fruitless polls and returns on the next one, so the line is read 1001
    // times. Changing the bound there changes this number.
    EXPECT_EQ(std::get<host::StallLine>(trace[0].body).reads, 1001u);
    // With the stall record gone, the frame is the single record that OnlyFrame expects.
    trace.erase(trace.begin());
    host::FrameLine frame = OnlyFrame(trace);
    EXPECT_TRUE(frame.sent.empty());
    EXPECT_TRUE(frame.received.empty());
    // No exchange took place, so the queued code was not used up.
    EXPECT_EQ(host::TheHandheld().controller.HeldCodes(), std::vector<std::uint8_t>{0x31});
}

TEST_F(Devices, AnnouncedCountCanExceedWhatIsHeld)
{
    host::TheHandheld().controller.Queue({0x10});
    // The fault replaces the announced count but not the queue: the frame says 20, then gives the
    // one held code, then 0xFF. A reader that goes by the count has to cope with the 0xFF bytes.
    host::SetFault(&host::Faults::announcedCount, 20);
    platform::WriteRegister32(kGpioClear, 0x2000000);
    std::uint8_t b = 0;
    // The results are not checked, because a failed exchange would leave b as it was and the
    // comparison after it would then fail.
    Exchange(0x90, &b);
    Exchange(0x11, &b);
    EXPECT_EQ(b, 20);
    Exchange(0x11, &b);
    EXPECT_EQ(b, 0x10);
    Exchange(0x11, &b);
    EXPECT_EQ(b, 0xFF);
}

// Sends the one command byte 0x90 and receives up to room codes in a single call. The return value
// is the number received and success goes to *ok, so that a test can tell a failed read from one
// that found nothing.
std::uint32_t SpiRead(Handle spi, std::uint8_t* codes, std::uint32_t room, bool* ok)
{
    const std::uint8_t command = 0x90;
    // Starts at zero so that a call that fails without storing a count gives 0 rather than
    // garbage.
    std::uint32_t got = 0;
    *ok = platform::DeviceControl(spi, 0xC8010004, &command, 1, codes, room, &got);
    return got;
}

TEST_F(Devices, SpiReadHandsOutAtMostSixteenCodesAndRaisesAgainAfterTheAck)
{
    Handle spi = platform::OpenDevice("SPI1:", 0xC0000000, 3, 3, 0x80000000);
    ASSERT_NE(spi, platform::kInvalidHandle);
    Handle wake = platform::CreateEventObject(false, false, nullptr);
    // From here on interrupt 29 signals wake, so waiting on the event shows whether the interrupt
    // was raised.
    platform::BindInterrupt(29, wake);
    std::vector<std::uint8_t> many(20);
    // The codes are 1 to 20, more than the sixteen that one read hands out.
    for (int i = 0; i < 20; ++i)
        many[i] = static_cast<std::uint8_t>(i + 1);
    host::TheHandheld().controller.Queue(many);
    host::RaiseInterrupt(29);
    // A wait of 0 returns at once and so only asks whether the event is signalled. A successful
    // wait also uses the signal up, which lets the next wait show a new one.
    ASSERT_EQ(platform::WaitForEvent(wake, 0), 0u);

    std::uint8_t codes[16];
    bool ok = false;
    // Sixteen of the twenty codes come out, and 20 - 16 = 4 stay held for the second read.
    EXPECT_EQ(SpiRead(spi, codes, 16, &ok), 16u);
    EXPECT_TRUE(ok);
    // Codes are still held, yet there is no new signal: it takes the acknowledgement to raise the
    // interrupt again.
    EXPECT_EQ(platform::WaitForEvent(wake, 0), platform::kWaitTimedOut);
    platform::AcknowledgeInterrupt(29);
    EXPECT_EQ(platform::WaitForEvent(wake, 0), 0u);  // four codes still held
    EXPECT_EQ(SpiRead(spi, codes, 16, &ok), 4u);
    // Nothing is held now, so this acknowledgement raises nothing and the wait after it times out.
    platform::AcknowledgeInterrupt(29);
    EXPECT_EQ(platform::WaitForEvent(wake, 0), platform::kWaitTimedOut);

    auto trace = host::TakeTrace();
    // Raising the interrupt and waiting on the event leave no records of their own.
    ASSERT_EQ(trace.size(), 4u);  // spi, ack, spi, ack
    auto first = std::get<host::SpiLine>(trace[0].body);
    EXPECT_EQ(first.in, std::vector<std::uint8_t>{0x90});
    EXPECT_EQ(first.out.size(), 16u);
}

TEST_F(Devices, SpiFailuresLeaveTheCodesHeldAndAbsenceFailsTheOpen)
{
    Handle spi = platform::OpenDevice("SPI1:", 0xC0000000, 3, 3, 0x80000000);
    host::TheHandheld().controller.Queue({0x31});
    // The fault is a number of calls that will fail: with 1, the first read fails and the second
    // goes through.
    host::SetFault(&host::Faults::spiFailures, 1);
    std::uint8_t codes[16];
    // Starts true, so the check below passes only if the call reported failure.
    bool ok = true;
    SpiRead(spi, codes, 16, &ok);
    EXPECT_FALSE(ok);
    // The code queued before the failed read is still there, so a driver may simply try again.
    EXPECT_EQ(SpiRead(spi, codes, 16, &ok), 1u);
    EXPECT_TRUE(ok);
    auto trace = host::TakeTrace();
    // The failed read is traced as well, without any codes in it.
    ASSERT_EQ(trace.size(), 2u);
    EXPECT_FALSE(std::get<host::SpiLine>(trace[0].body).ok);
    EXPECT_TRUE(std::get<host::SpiLine>(trace[0].body).out.empty());

    host::TheHandheld().spi.SetPresent(false);
    EXPECT_EQ(platform::OpenDevice("SPI1:", 0xC0000000, 3, 3, 0x80000000),
              platform::kInvalidHandle);
    EXPECT_FALSE(platform::DeviceControl(platform::kInvalidHandle, 0xC8010004, codes, 1, codes, 16,
                                         nullptr));
    // The TakeTrace above emptied the trace, so an empty one here means that neither the refused
    // open nor the call on the invalid handle was recorded.
    EXPECT_TRUE(host::TakeTrace().empty());
}

TEST_F(Devices, KeyboardSettingReachesTheController)
{
    Handle spi = platform::OpenDevice("SPI1:", 0xC0000000, 3, 3, 0x80000000);
    // The two bytes after 0x95 arrive high byte first: 0x12 then 0x34 is read back as 0x1234.
    const std::uint8_t setting[] = {0x95, 0x12, 0x34};
    EXPECT_TRUE(platform::DeviceControl(spi, 0xC8010004, setting, 3, nullptr, 0, nullptr));
    EXPECT_EQ(host::TheHandheld().controller.KeyboardSetting(), 0x1234u);
}

TEST_F(Devices, WindowsMapOntoKernelAddressesAndTracedWritesShowThem)
{
    void* shared = nullptr;
    void* control = nullptr;
    ASSERT_TRUE(VACopy(&shared, 0xA8014000, 0x2000, 0x204));
    ASSERT_TRUE(VACopy(&control, 0xA4400000, 0x404, 0x204));
    // The pointer handed out is not the kernel address itself, so registers in a window are
    // reached through WindowAddress and not by casting the constant.
    EXPECT_NE(reinterpret_cast<std::uintptr_t>(shared), 0xA8014000u);
    // Written on the model's side and read through the window, then the other way round below, to
    // show that both see the same memory.
    host::TheHandheld().sharedPage.Write16(0x604, 0xABCD);
    EXPECT_EQ(platform::ReadRegister16(platform::WindowAddress(shared, 0x604)), 0xABCD);
    platform::WriteRegister32(platform::WindowAddress(shared, 0x600), 1);
    // The control window is 0x404 bytes long, just enough for the four-byte register at offset
    // 0x400.
    platform::WriteRegister32(platform::WindowAddress(control, 0x400), 0x2000);
    EXPECT_EQ(host::TheHandheld().sharedPage.Read32(0x600), 1u);
    auto trace = host::TakeTrace();
    // Only the two WriteRegister32 calls are recorded; the mappings, the read and the model's own
    // Write16 are not.
    ASSERT_EQ(trace.size(), 2u);
    // The trace gives window base plus offset in kernel terms, 0xA8014000 + 0x600, and not the
    // address in this process, so traces can be compared between runs.
    EXPECT_EQ(std::get<host::RegisterLine>(trace[0].body).addr, 0xA8014600u);
    EXPECT_EQ(std::get<host::RegisterLine>(trace[1].body).addr, 0xA4400400u);
    EXPECT_EQ(std::get<host::RegisterLine>(trace[1].body).value, 0x2000u);

    // The count starts when the fault is set, so the two mappings made above do not matter: the
    // next one works and the one after it fails, leaving its pointer null.
    host::SetFault(&host::Faults::mappingsUntilFailure, 2);
    void* first = nullptr;
    void* second = nullptr;
    EXPECT_TRUE(VACopy(&first, 0xA3440000, 0x20, 0x204));
    EXPECT_FALSE(VACopy(&second, 0xA8014000, 0x2000, 0x204));
    EXPECT_EQ(second, nullptr);
}

TEST_F(Devices, UtilityDriverRecordsModeReports)
{
    Handle utility = platform::OpenDevice("QZU1:", 0xC0000000, 3, 3, 0x80000000);
    const std::uint32_t mode = 0x69;
    // The two control codes differ only in the report they make: 0xC8000004 is recorded as on and
    // 0xC8000008 as off, with the mode word carried along in both.
    EXPECT_TRUE(platform::DeviceControl(utility, 0xC8000004, &mode, 4, nullptr, 0, nullptr));
    EXPECT_TRUE(platform::DeviceControl(utility, 0xC8000008, &mode, 4, nullptr, 0, nullptr));
    EXPECT_TRUE(platform::CloseDevice(utility));
    auto trace = host::TakeTrace();
    // Opening and closing the device leave no records.
    ASSERT_EQ(trace.size(), 2u);
    EXPECT_TRUE(std::get<host::ModeLine>(trace[0].body).on);
    EXPECT_FALSE(std::get<host::ModeLine>(trace[1].body).on);
    EXPECT_EQ(std::get<host::ModeLine>(trace[1].body).id, 0x69u);
    host::TheHandheld().utility.SetPresent(false);
    EXPECT_EQ(platform::OpenDevice("QZU1:", 0xC0000000, 3, 3, 0x80000000),
              platform::kInvalidHandle);
}

TEST_F(Devices, DisplayEscapesReadAndWriteTheSettingsAndReportThePowerState)
{
    Handle dc = platform::GetDisplayContext();
    // The escape fills twelve bytes, three words, and the power state is in the last of them.
    std::uint32_t power[3] = {};
    host::TheHandheld().display.SetPowerState(4);
    EXPECT_EQ(platform::DisplayEscape(dc, 0x1804, 0, nullptr, 12, power), 1);
    EXPECT_EQ(power[2], 4u);

    host::TheHandheld().display.SetSetting(2, 7);
    // Codes 10 and 11 work on the same setting, number 2 of the display model: 10 reads it and 11
    // writes it.
    std::uint32_t code = 10;
    std::int32_t value = 0;
    EXPECT_EQ(platform::DisplayEscape(dc, 0xC0230008, 4, &code, 4, &value), 1);
    EXPECT_EQ(value, 7);
    code = 11;
    // When writing, the new value still travels through the output pointer; the input buffer holds
    // nothing but the code.
    value = -2;
    EXPECT_EQ(platform::DisplayEscape(dc, 0xC0230008, 4, &code, 4, &value), 1);
    EXPECT_EQ(host::TheHandheld().display.Setting(2), -2);

    host::SetFault(&host::Faults::displayFails, true);
    value = 0;
    code = 0;
    // A failed escape gives a negative result, so callers have to test the sign and not just for
    // zero.
    EXPECT_LT(platform::DisplayEscape(dc, 0xC0230004, 4, &code, 4, &value), 0);
    auto trace = host::TakeTrace();
    // In order: the power state, the read, the write and the failed call, which is traced too.
    ASSERT_EQ(trace.size(), 4u);
    auto read = std::get<host::EscapeLine>(trace[1].body);
    EXPECT_EQ(read.in, 10u);
    EXPECT_EQ(read.value, 7);
    EXPECT_FALSE(std::get<host::EscapeLine>(trace[0].body).in.has_value());
    EXPECT_EQ(std::get<host::EscapeLine>(trace[2].body).value, -2);
    EXPECT_EQ(std::get<host::EscapeLine>(trace[3].body).result, -1);
}

TEST_F(Devices, WindowsExistByNameOrByTheHandleInTheSharedPage)
{
    // Before the window is marked present, the lookup gives null.
    EXPECT_EQ(platform::FindWindowByName("QZUTIL", "QZUTIL"), nullptr);
    host::TheHandheld().windows.SetQzutilPresent(true);
    Handle qzutil = platform::FindWindowByName("QZUTIL", "QZUTIL");
    ASSERT_NE(qzutil, nullptr);
    EXPECT_TRUE(platform::PostWindowMessage(qzutil, 0x400, 0, 0));
    // A handle value stored at offset 0x1600 of the shared page makes that value a window that can
    // be posted to. 0x999 is neither stored there nor found by name, so posting to it fails.
    host::TheHandheld().sharedPage.Write32(0x1600, 0x1234);
    EXPECT_TRUE(platform::PostWindowMessage(reinterpret_cast<Handle>(0x1234), 0x201, 0, 0));
    EXPECT_FALSE(platform::PostWindowMessage(reinterpret_cast<Handle>(0x999), 0x201, 0, 0));
    auto trace = host::TakeTrace();
    // The refused message is recorded as well, marked as not delivered.
    ASSERT_EQ(trace.size(), 3u);
    EXPECT_EQ(std::get<host::MessageLine>(trace[0].body).name, "QZUTIL");
    // A window known only by its handle has an empty name in the trace.
    EXPECT_EQ(std::get<host::MessageLine>(trace[1].body).name, "");
    EXPECT_FALSE(std::get<host::MessageLine>(trace[2].body).delivered);
}

TEST_F(Devices, RegistryAndThePriorityThatQzlibReads)
{
    std::uint32_t priority = 0;
    // With no such key in the registry the result is 0; once the value is set the same call gives
    // 1 and stores it.
    EXPECT_EQ(GetCedarThreadPriority("\\Drivers\\BuiltIn\\KeyBd", &priority), 0);
    host::TheHandheld().registry.SetDword(platform::RegistryRoot::LocalMachine,
                                          "\\Drivers\\BuiltIn\\KeyBd", "Priority256", 100);
    EXPECT_EQ(GetCedarThreadPriority("\\Drivers\\BuiltIn\\KeyBd", &priority), 1);
    EXPECT_EQ(priority, 100u);

    Handle key = nullptr;
    EXPECT_NE(platform::OpenRegistryKey(platform::RegistryRoot::CurrentUser, "SOFTWARE\\QZ", 0,
                                        0x000F003F, &key),
              platform::kRegistryOk);
    host::TheHandheld().registry.SetBinary(platform::RegistryRoot::CurrentUser, "SOFTWARE\\QZ",
                                           "NRDkbswitch", {1, 0, 0, 0, 0, 0});
    // The path is in lower case here and in upper case where the value was set: key names match
    // without regard to case. Setting the value also created the key, since the open before it
    // failed.
    ASSERT_EQ(platform::OpenRegistryKey(platform::RegistryRoot::CurrentUser, "software\\qz", 0,
                                        0x000F003F, &key),
              platform::kRegistryOk);
    // There is room for four bytes while the stored value has six, so the query has to fail
    // without filling in a part.
    std::uint32_t value = 0, size = 4, type = 0;
    EXPECT_NE(platform::QueryRegistryValue(key, "NRDkbswitch", &type, &value, &size),
              platform::kRegistryOk);
    EXPECT_EQ(value, 0u);  // too long: nothing placed
    platform::CloseRegistryKey(key);
    // Four fits one open from each of the two GetCedarThreadPriority calls and one from each
    // direct call, so opens that failed count as well.
    EXPECT_EQ(host::TheHandheld().registry.OpenCount(), 4u);
}

TEST_F(Devices, RemoteAccessCountAndCharacterConversion)
{
    unsigned char records[520] = {};
    // The count starts at 99 so that a call which left it alone would not pass for one that
    // reported no connections.
    std::uint32_t size = 520, count = 99;
    platform::EnumerateRemoteAccessConnections(records, &size, &count);
    EXPECT_EQ(count, 0u);
    host::TheHandheld().remoteAccess.SetActiveConnections(2);
    platform::EnumerateRemoteAccessConnections(records, &size, &count);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(platform::ConvertCharacter('Q'), 'q');
    EXPECT_EQ(platform::ConvertCharacter('q'), 'q');
    // 0xC0 comes back unchanged, although Latin-1 has a lower-case form for it: the conversion
    // checked here reaches the plain letters only.
    EXPECT_EQ(platform::ConvertCharacter(0xC0), 0xC0);
}

}  // namespace
