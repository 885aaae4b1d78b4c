// The controller link against the emulated keyboard controller, SPI driver
// and register windows: what goes over the wire, what is kept for the next
// fetch, and what the power sequences touch.

#include "link/link.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <tuple>
#include <variant>
#include <vector>

#include "host/host.h"
#include "host/trace.h"
#include "layouts/tables.h"
#include "platform/platform.h"
#include "tests/driver_state.h"

namespace {

using Codes = std::vector<std::uint8_t>;
using Lines = std::vector<std::string>;

std::string Hex(std::uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof(text), "%02X", static_cast<unsigned>(value));
    return text;
}

std::string Bytes(const Codes& bytes)
{
    std::string text;
    for (std::uint8_t byte : bytes)
        text += " " + Hex(byte);
    return text;
}

// One trace line as text: "register A4400400 2000", "spi 95 12 34 -> ok",
// "frame 90 11 / 00 00".
std::string Describe(const host::TraceBody& body)
{
    if (const auto* line = std::get_if<host::RegisterLine>(&body))
        return "register " + Hex(line->addr) + " " + Hex(line->value);
    if (const auto* line = std::get_if<host::SpiLine>(&body))
        return "spi" + Bytes(line->in) + " ->" + Bytes(line->out) + (line->ok ? " ok" : " fail");
    if (const auto* line = std::get_if<host::FrameLine>(&body))
        return "frame" + Bytes(line->sent) + " /" + Bytes(line->received);
    return host::TraceKindName(body);
}

class LinkTest : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }

    // The emulation back to its defaults and the link as at load.
    static void Reset()
    {
        host::ResetEmulation();
        kbd::test::ResetDriverState(kbd::test::StartUp::Forget);
    }

    static void StartHardware()
    {
        ASSERT_EQ(kbd::StartHardware(), 1u);
        host::TakeTrace();
    }

    static Lines Trace()
    {
        Lines lines;
        for (const host::TraceRecord& record : host::TakeTrace())
            lines.push_back(Describe(record.body));
        return lines;
    }

    // The codes the power-on read left for the next fetch.
    static Codes PendingCodes()
    {
        kbd::PowerOnCodes pending = kbd::UnpackPowerOnCodes(kbd::link.powerOnCodes.load());
        Codes codes;
        for (std::uint32_t i = 0; i < pending.count && i < kbd::kKeyBatchSize; ++i)
            codes.push_back(kbd::link.keyCodeBuffers[pending.buffer][i].load());
        return codes;
    }

    static void ExpectKey(const kbd::KeyBatch& batch, std::uint32_t i, std::uint32_t keyNumber,
                          std::uint32_t stateFlags)
    {
        SCOPED_TRACE("batch entry " + std::to_string(i));
        EXPECT_EQ(batch.vkeys[i], kbd::KeyNumberToVKey(kbd::kLayout, keyNumber));
        EXPECT_EQ(batch.scanCodes[i], kbd::KeyNumberToScanCode(kbd::kLayout, keyNumber));
        EXPECT_EQ(batch.stateFlags[i], stateFlags);
    }
};

// ---------------------------------------------------------------- bit order

TEST(ReverseBits, MirrorsTheByte)
{
    struct Case {
        std::uint8_t in, out;
    };
    const Case cases[] = {
        {0x00, 0x00}, {0xFF, 0xFF}, {0x7F, 0xFE}, {0x12, 0x48},
        {0x90, 0x09}, {0x11, 0x88}, {0x95, 0xA9}, {0x01, 0x80},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kbd::ReverseBits(c.in), c.out) << "in " << Hex(c.in);
}

TEST(ReverseBits, TwiceIsTheSameByte)
{
    for (unsigned value = 0; value < 256; ++value) {
        auto byte = static_cast<std::uint8_t>(value);
        EXPECT_EQ(kbd::ReverseBits(kbd::ReverseBits(byte)), byte);
    }
}

// ---------------------------------------------------------------- direct read

TEST_F(LinkTest, DirectReadFrames)
{
    struct Case {
        const char* what;
        Codes held;
        int announced;  // negative: what the controller holds
        std::string frame;
        Codes pending;
    };
    const Case cases[] = {
        {"a release between fillers",
         {0x05, 0xFF, 0x85},
         -1,
         "frame 90 11 11 11 11 / 00 03 05 FF 85",
         {0x05, 0x85}},
        {"nothing waiting", {}, -1, "frame 90 11 / 00 00", {}},
        {"the pressed filler", {0x7F, 0x31}, -1, "frame 90 11 11 11 / 00 02 7F 31", {0x31}},
        {"more announced than held", {0x31}, 3, "frame 90 11 11 11 11 / 00 03 31 FF FF", {0x31}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reset();
        host::TheHandheld().controller.Queue(c.held);
        host::SetFault(&host::Faults::announcedCount, c.announced);

        kbd::ReadKeyCodesDirect();

        EXPECT_EQ(Trace(), Lines{c.frame});
        EXPECT_EQ(PendingCodes(), c.pending);
        EXPECT_EQ(host::TheHandheld().controller.HeldCodes(), Codes{});
    }
}

TEST_F(LinkTest, DirectReadCodesAreFetchedWithoutSpi)
{
    StartHardware();
    host::TheHandheld().controller.Queue({0x05, 0xFF, 0x85});
    kbd::ReadKeyCodesDirect();
    host::TheHandheld().controller.Queue({0x31});
    Trace();

    kbd::KeyBatch batch;
    ASSERT_EQ(kbd::FetchKeyCodes(batch), 2u);
    ExpectKey(batch, 0, 5, 0x80);
    ExpectKey(batch, 1, 5, 0);
    EXPECT_EQ(Trace(), Lines{});
    EXPECT_EQ(PendingCodes(), Codes{});

    // The code that came after the power-on read waits for the SPI driver.
    ASSERT_EQ(kbd::FetchKeyCodes(batch), 1u);
    EXPECT_EQ(Trace(), Lines{"spi 90 -> 31 ok"});
}

// A power-on read that runs while a fetch is still copying the last read's
// codes out fills the other buffer: the fetch's codes stay whole, and the
// next fetch hands out the new read's.
TEST_F(LinkTest, PowerOnReadDuringACopyFillsTheOtherBuffer)
{
    StartHardware();
    host::TheHandheld().controller.Queue({0x05, 0x06, 0x07});
    kbd::ReadKeyCodesDirect();
    std::uint32_t copied = 2;
    ASSERT_EQ(kbd::ClaimPowerOnCodes(&copied), 3u);  // the fetch begins to copy

    host::TheHandheld().controller.Queue({0x31, 0xB1});
    kbd::ReadKeyCodesDirect();
    EXPECT_EQ(PendingCodes(), (Codes{0x31, 0xB1}));
    ASSERT_LT(copied, 2u);
    for (std::uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(kbd::link.keyCodeBuffers[copied][i].load(), 0x05 + i) << "code " << i;
    kbd::ReleasePowerOnCodes();

    kbd::KeyBatch batch;
    ASSERT_EQ(kbd::FetchKeyCodes(batch), 2u);
    ExpectKey(batch, 0, 0x31, 0x80);
    ExpectKey(batch, 1, 0x31, 0);
    EXPECT_EQ(PendingCodes(), Codes{});
    EXPECT_FALSE(kbd::UnpackPowerOnCodes(kbd::link.powerOnCodes.load()).copying);
}

TEST_F(LinkTest, DirectReadClocksOutEveryCodeButKeepsSixteen)
{
    Codes held;
    for (std::uint8_t code = 1; code <= 20; ++code)
        held.push_back(code);
    host::TheHandheld().controller.Queue(held);

    kbd::ReadKeyCodesDirect();

    Lines trace = Trace();
    ASSERT_EQ(trace.size(), 1u);
    EXPECT_EQ(trace[0], "frame 90" + Bytes(Codes(21, 0x11)) + " / 00 14" + Bytes(held));
    EXPECT_EQ(PendingCodes(), Codes(held.begin(), held.begin() + 16));
    EXPECT_EQ(host::TheHandheld().controller.HeldCodes(), Codes{});
}

TEST_F(LinkTest, DirectReadGivesUpOnAStuckController)
{
    host::SetFault(&host::Faults::busyStuck, true);
    host::TheHandheld().controller.Queue({0x31});

    kbd::ReadKeyCodesDirect();

    // It gave up polling the busy line: a stall line, then the empty frame.
    EXPECT_EQ(Trace(), (Lines{"stall", "frame /"}));
    EXPECT_EQ(PendingCodes(), Codes{});
    EXPECT_EQ(host::TheHandheld().controller.HeldCodes(), Codes{0x31});
}

// Each fault of the link, striking at a point of a frame: the read ends
// there and the chip select is raised (the frame line is traced when it
// rises). What was clocked out before is kept for the next fetch; what the
// controller still holds waits for the SPI driver. No byte is made up for an
// exchange that never happened, and none is written out of turn. Once the
// link works again, the next read is clean: it starts a fresh frame and
// collects exactly what the controller still holds.
TEST_F(LinkTest, DirectReadStopsWhereTheLinkFails)
{
    struct Case {
        const char* what;
        void (*fault)();
        Lines trace;  // the stall line where the driver gave up, and the frame
        Codes pending, stillHeld;
    };
    const Codes held = {0x05, 0x06, 0x07};
    // clang-format off
    const Case cases[] = {
        {"busy line stuck", [] { host::SetFault(&host::Faults::busyStuck, true); },
         {"stall", "frame /"}, {}, {0x05, 0x06, 0x07}},
        {"busy after the command", [] { host::SetFault(&host::Faults::busyStuckAfterBytes, 1); },
         {"stall", "frame 90 / 00"}, {}, {0x05, 0x06, 0x07}},
        {"busy after the count", [] { host::SetFault(&host::Faults::busyStuckAfterBytes, 2); },
         {"stall", "frame 90 11 / 00 03"}, {}, {0x05, 0x06, 0x07}},
        {"busy after the first code", [] { host::SetFault(&host::Faults::busyStuckAfterBytes, 3); },
         {"stall", "frame 90 11 11 / 00 03 05"}, {0x05}, {0x06, 0x07}},
        {"busy after the last code", [] { host::SetFault(&host::Faults::busyStuckAfterBytes, 5); },
         {"frame 90 11 11 11 11 / 00 03 05 06 07"}, {0x05, 0x06, 0x07}, {}},
        {"clock stopped", [] { host::SetFault(&host::Faults::clockStopped, true); },
         {"stall", "frame /"}, {}, {0x05, 0x06, 0x07}},
        {"command lost", [] { host::SetFault(&host::Faults::bytesUntilLost, 1); },
         {"stall", "frame /"}, {}, {0x05, 0x06, 0x07}},
        {"count lost", [] { host::SetFault(&host::Faults::bytesUntilLost, 2); },
         {"stall", "frame 90 / 00"}, {}, {0x05, 0x06, 0x07}},
        {"first code lost", [] { host::SetFault(&host::Faults::bytesUntilLost, 3); },
         {"stall", "frame 90 11 / 00 03"}, {}, {0x05, 0x06, 0x07}},
        {"second code lost", [] { host::SetFault(&host::Faults::bytesUntilLost, 4); },
         {"stall", "frame 90 11 11 / 00 03 05"}, {0x05}, {0x06, 0x07}},
        {"transmit FIFO full", [] { host::SetFault(&host::Faults::transmitFull, true); },
         {"stall", "frame /"}, {}, {0x05, 0x06, 0x07}},
        {"noise on the receive line", [] { host::SetFault(&host::Faults::receiveNoise, true); },
         {"stall", "frame /"}, {}, {0x05, 0x06, 0x07}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reset();
        StartHardware();
        host::TheHandheld().controller.Queue(held);
        c.fault();

        kbd::ReadKeyCodesDirect();

        EXPECT_EQ(Trace(), c.trace);
        EXPECT_EQ(PendingCodes(), c.pending);
        EXPECT_EQ(host::TheHandheld().controller.HeldCodes(), c.stillHeld);
        EXPECT_EQ(host::TheHandheld().controller.WritesOutOfTurn(), 0u);

        // The link works again, and the controller holds one more.
        kbd::KeyBatch batch;
        EXPECT_EQ(kbd::FetchKeyCodes(batch),
                  c.pending.empty() ? c.stillHeld.size() : c.pending.size());
        host::ClearFaults();
        host::TheHandheld().controller.Queue({0x31});
        Codes left = host::TheHandheld().controller.HeldCodes();
        Trace();

        kbd::ReadKeyCodesDirect();

        std::string clocks;
        for (std::size_t i = 0; i < left.size(); ++i)
            clocks += " 11";
        EXPECT_EQ(Trace(),
                  Lines{"frame 90 11" + clocks + " / 00 " + Hex(left.size()) + Bytes(left)});
        EXPECT_EQ(PendingCodes(), left);
        EXPECT_EQ(host::TheHandheld().controller.HeldCodes(), Codes{});
        EXPECT_EQ(host::TheHandheld().controller.WritesOutOfTurn(), 0u);
    }
}

// One byte exchange on a failing link reports failure and leaves the
// caller's byte alone: no answer is made up, and no byte is written where
// the port has no room or the controller is not listening.
TEST_F(LinkTest, ExchangeByteOnAFailingLink)
{
    struct Case {
        const char* what;
        void (*fault)();
    };
    // clang-format off
    const Case cases[] = {
        {"busy line stuck",    [] { host::SetFault(&host::Faults::busyStuck, true); }},
        {"clock stopped",      [] { host::SetFault(&host::Faults::clockStopped, true); }},
        {"byte lost",          [] { host::SetFault(&host::Faults::bytesUntilLost, 1); }},
        {"transmit FIFO full", [] { host::SetFault(&host::Faults::transmitFull, true); }},
        {"receive noise",      [] { host::SetFault(&host::Faults::receiveNoise, true); }},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reset();
        host::TheHandheld().controller.Queue({0x31});
        c.fault();
        kbd::SelectController(1);

        std::uint8_t received = 0xA5;
        EXPECT_FALSE(kbd::ExchangeByte(kbd::kCommandReadKeyCodes, &received));
        EXPECT_EQ(received, 0xA5);
        EXPECT_EQ(host::TheHandheld().controller.WritesOutOfTurn(), 0u);

        kbd::SelectController(0);
        EXPECT_EQ(Trace(), (Lines{"stall", "frame /"}));
    }
}

// Bytes waiting in the receive FIFO when a read begins are drained, however
// many there are, before the first byte goes out: none of them is taken for
// the controller's answer.
TEST_F(LinkTest, DirectReadDrainsStaleBytesFirst)
{
    struct Case {
        const char* what;
        Codes stale;
    };
    const Case cases[] = {
        {"one byte", {0xA5}},
        {"a few", {0x12, 0x34, 0x56, 0x78}},
        {"a full FIFO", Codes(16, 0x3C)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reset();
        host::TheHandheld().controller.Queue({0x05, 0x85});
        host::TheHandheld().controller.LeaveInReceiveFifo(c.stale);

        kbd::ReadKeyCodesDirect();

        EXPECT_EQ(Trace(), Lines{"frame 90 11 11 11 / 00 02 05 85"});
        EXPECT_EQ(PendingCodes(), (Codes{0x05, 0x85}));
        EXPECT_EQ(host::TheHandheld().controller.HeldCodes(), Codes{});
    }
}

// ---------------------------------------------------------------- SPI read

TEST_F(LinkTest, FetchTurnsRawCodesIntoKeys)
{
    StartHardware();
    host::TheHandheld().controller.Queue({0x31, 0x80, 0x7F, 0xB1});

    kbd::KeyBatch batch;
    ASSERT_EQ(kbd::FetchKeyCodes(batch), 4u);

    EXPECT_EQ(Trace(), Lines{"spi 90 -> 31 80 7F B1 ok"});
    ExpectKey(batch, 0, 49, 0x80);
    ExpectKey(batch, 1, 0, 0);
    ExpectKey(batch, 2, 127, 0x80);
    ExpectKey(batch, 3, 49, 0);
}

TEST_F(LinkTest, FetchWithoutCodes)
{
    struct Case {
        const char* what;
        void (*fault)();
        Lines trace;
    };
    const Case cases[] = {
        {"the controller holds nothing", [] {}, {"spi 90 -> ok"}},
        {"the transaction fails",
         [] {
             host::TheHandheld().controller.Queue({0x31});
             host::SetFault(&host::Faults::spiFailures, 1);
         },
         {"spi 90 -> fail"}},
        {"the SPI driver is absent",
         [] {
             host::TheHandheld().controller.Queue({0x31});
             host::TheHandheld().spi.SetPresent(false);
         },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reset();
        c.fault();
        kbd::StartHardware();
        host::TakeTrace();
        Codes held = host::TheHandheld().controller.HeldCodes();

        kbd::KeyBatch batch;
        EXPECT_EQ(kbd::FetchKeyCodes(batch), 0u);
        EXPECT_EQ(Trace(), c.trace);
        EXPECT_EQ(host::TheHandheld().controller.HeldCodes(), held);
        // Nothing was pending, so nothing may be left claimed.
        EXPECT_FALSE(kbd::UnpackPowerOnCodes(kbd::link.powerOnCodes.load()).copying);
    }
}

// ---------------------------------------------------------------- overlap

// The power-on read and the interrupt thread's fetch on real threads at once,
// as the power handler and the interrupt thread may run: each batch the fetch
// hands out is one read's codes, whole and in the controller's order, and
// every code the controller held arrives exactly once. The controller is fed
// a few codes at a time, so that no read ever has more than it can keep.
TEST_F(LinkTest, PowerOnReadAndFetchNeverMixCodes)
{
    // Raw codes whose keys the batch tells apart, in the controller's order.
    using Key = std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>;
    std::map<Key, std::uint8_t> codeOfKey;
    Codes codes;
    for (std::uint32_t raw = 0; raw < 0x100; ++raw) {
        if ((raw & 0x7F) == 0x7F)
            continue;  // the direct read drops these
        std::uint32_t vkey = kbd::KeyNumberToVKey(kbd::kLayout, raw);
        Key key{vkey, kbd::KeyNumberToScanCode(kbd::kLayout, raw), (raw & 0x80) ? 0u : 0x80u};
        if (vkey == 0 || codeOfKey.count(key) != 0)
            continue;
        codeOfKey[key] = static_cast<std::uint8_t>(raw);
        codes.push_back(static_cast<std::uint8_t>(raw));
    }
    ASSERT_GT(codes.size(), 100u);
    // Two threads of this test drive the emulation at once.
    host::UseSystemThreads(true);
    for (std::uint32_t round = 0; round < 50; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        Reset();
        StartHardware();
        host::SetTraceListener([](const host::TraceRecord&) {});

        std::atomic<bool> started{false}, done{false};
        std::thread powerHandler([&started, &done] {
            started.store(true);
            while (!done.load()) {
                kbd::ReadKeyCodesDirect();
                // The next power-on waits for a fetch to claim these, as a
                // second power-on would drop them; it does not wait for
                // that fetch to copy them out.
                while (kbd::UnpackPowerOnCodes(kbd::link.powerOnCodes.load()).count != 0 &&
                       !done.load())
                    std::this_thread::yield();
            }
        });

        while (!started.load())
            std::this_thread::yield();
        std::vector<Codes> batches;
        std::size_t delivered = 0;
        auto fetch = [&] {
            kbd::KeyBatch batch;
            std::uint32_t count = kbd::FetchKeyCodes(batch);
            Codes got;
            for (std::uint32_t i = 0; i < count; ++i) {
                auto found =
                    codeOfKey.find(Key{batch.vkeys[i], batch.scanCodes[i], batch.stateFlags[i]});
                got.push_back(found == codeOfKey.end() ? 0x7F : found->second);
            }
            delivered += got.size();
            if (!got.empty())
                batches.push_back(got);
            return count;
        };
        std::size_t queued = 0;
        for (int fetches = 0; delivered < codes.size() && fetches < 100000; ++fetches) {
            std::size_t feed = std::min<std::size_t>(3, codes.size() - queued);
            host::TheHandheld().controller.Queue(
                Codes(codes.begin() + queued, codes.begin() + queued + feed));
            queued += feed;
            fetch();
        }
        // The power handler may still be in a read (a busy machine can hold
        // its thread off for longer than the fetches above take): once it
        // has stopped, what its last read collected waits for a fetch, and
        // anything the controller kept for the next one after that.
        done.store(true);
        powerHandler.join();
        while (fetch() != 0) {
        }
        host::SetTraceListener(nullptr);

        Codes all;
        for (const Codes& batch : batches) {
            EXPECT_TRUE(std::is_sorted(batch.begin(), batch.end())) << Bytes(batch);
            EXPECT_EQ(std::adjacent_find(batch.begin(), batch.end()), batch.end()) << Bytes(batch);
            all.insert(all.end(), batch.begin(), batch.end());
        }
        std::sort(all.begin(), all.end());
        EXPECT_EQ(all, codes);
    }
}

// ---------------------------------------------------------------- setting

TEST_F(LinkTest, SettingGoesHighByteFirst)
{
    StartHardware();
    host::TheHandheld().sharedPage.Write16(kbd::kSharedKeyboardSetting, 0x1234);

    EXPECT_EQ(kbd::SendKeyboardSetting(), 1u);
    EXPECT_EQ(Trace(), Lines{"spi 95 12 34 -> ok"});
    EXPECT_EQ(host::TheHandheld().controller.KeyboardSetting(), 0x1234u);

    host::SetFault(&host::Faults::spiFailures, 1);
    EXPECT_EQ(kbd::SendKeyboardSetting(), 0u);
    EXPECT_EQ(Trace(), Lines{"spi 95 12 34 -> fail"});
}

// ---------------------------------------------------------------- power sequences

TEST_F(LinkTest, PowerOffMarksSendsTheSettingAndMarksAgain)
{
    StartHardware();
    host::TheHandheld().sharedPage.Write16(kbd::kSharedKeyboardSetting, 0xABCD);

    kbd::RunPowerSequence(1);

    EXPECT_EQ(Trace(), (Lines{
                           "register A4400400 2000",
                           "register A3440018 01",
                           "spi 95 AB CD -> ok",
                           "register A4400400 200F",
                       }));
}

TEST_F(LinkTest, PowerOnCollectsTheWaitingCodes)
{
    StartHardware();
    host::TheHandheld().controller.Queue({0x31});

    kbd::RunPowerSequence(0);

    EXPECT_EQ(Trace(), (Lines{
                           "register A4400400 2010",
                           "frame 90 11 11 / 00 01 31",
                           "register A4400400 201F",
                       }));
    EXPECT_EQ(PendingCodes(), Codes{0x31});
}

TEST_F(LinkTest, SecondPowerOnDropsTheCodesOfTheFirst)
{
    StartHardware();
    host::TheHandheld().controller.Queue({0x05});
    kbd::RunPowerSequence(0);
    host::TheHandheld().controller.Queue({0x06});
    kbd::RunPowerSequence(0);

    kbd::KeyBatch batch;
    ASSERT_EQ(kbd::FetchKeyCodes(batch), 1u);
    ExpectKey(batch, 0, 6, 0x80);
}

// ---------------------------------------------------------------- start-up

// Each step of the hardware start-up failing in turn: what is then acquired,
// and what the power sequences still do without the missing windows.
TEST_F(LinkTest, StartUpFailures)
{
    enum class Spi { NotOpened, Invalid, Open };
    struct Case {
        const char* what;
        void (*fault)();
        std::uint32_t result;
        bool gpio, shared, event;
        Spi spi;
        bool control;
        Lines powerOff, powerOn;
    };
    const std::string edge = "register A3440018 01";
    const std::string emptyFrame = "frame 90 11 / 00 00";
    // clang-format off
    const Case cases[] = {
        {"GPIO window", [] { host::SetFault(&host::Faults::mappingsUntilFailure, 1); }, 0,
         false, false, false, Spi::NotOpened, false,
         {}, {emptyFrame}},
        {"shared page", [] { host::SetFault(&host::Faults::mappingsUntilFailure, 2); }, 0,
         true, false, false, Spi::NotOpened, false,
         {edge}, {emptyFrame}},
        {"standby event", [] { host::SetFault(&host::Faults::namedEventCreationFails, true); }, 0,
         true, true, false, Spi::NotOpened, false,
         {edge}, {emptyFrame}},
        {"SPI driver", [] { host::TheHandheld().spi.SetPresent(false); }, 0,
         true, true, true, Spi::Invalid, false,
         {edge}, {emptyFrame}},
        {"control window", [] { host::SetFault(&host::Faults::mappingsUntilFailure, 3); }, 0,
         true, true, true, Spi::Open, false,
         {edge, "spi 95 00 00 -> ok"}, {emptyFrame}},
        {"nothing", [] {}, 1,
         true, true, true, Spi::Open, true,
         {"register A4400400 2000", edge, "spi 95 00 00 -> ok", "register A4400400 200F"},
         {"register A4400400 2010", emptyFrame, "register A4400400 201F"}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("failing: ") + c.what);
        Reset();
        c.fault();

        EXPECT_EQ(kbd::StartHardware(), c.result);

        EXPECT_EQ(kbd::link.gpioWindow != nullptr, c.gpio);
        EXPECT_EQ(kbd::link.sharedPage != nullptr, c.shared);
        EXPECT_EQ(kbd::SharedPageMapped(), c.shared);
        EXPECT_EQ(kbd::link.displayStandbyEvent != nullptr, c.event);
        switch (c.spi) {
            case Spi::NotOpened:
                EXPECT_EQ(kbd::link.spiDevice, nullptr);
                break;
            case Spi::Invalid:
                EXPECT_EQ(kbd::link.spiDevice, platform::kInvalidHandle);
                break;
            case Spi::Open:
                EXPECT_NE(kbd::link.spiDevice, nullptr);
                EXPECT_NE(kbd::link.spiDevice, platform::kInvalidHandle);
                break;
        }
        EXPECT_EQ(kbd::link.controlWindow != nullptr, c.control);
        EXPECT_EQ(Trace(), Lines{});

        kbd::RunPowerSequence(1);
        EXPECT_EQ(Trace(), c.powerOff);
        kbd::RunPowerSequence(0);
        EXPECT_EQ(Trace(), c.powerOn);
        EXPECT_EQ(host::TheHandheld().StrayAccesses(), 0u);
    }
}

// Without the shared page there is no setting to send, even with the SPI
// driver at hand, and no read through the window that is missing.
TEST_F(LinkTest, SettingNeedsTheSharedPage)
{
    kbd::link.spiDevice =
        platform::OpenDevice("SPI1:", platform::kAccessReadWrite, platform::kShareReadWrite,
                             platform::kOpenExisting, platform::kDeviceFlags);
    ASSERT_NE(kbd::link.spiDevice, platform::kInvalidHandle);
    Trace();

    EXPECT_EQ(kbd::SendKeyboardSetting(), 0u);
    EXPECT_EQ(Trace(), Lines{});
    EXPECT_EQ(host::TheHandheld().StrayAccesses(), 0u);
}

TEST_F(LinkTest, SharedWordsNeedTheSharedPage)
{
    kbd::WriteSharedWord(kbd::kSharedAltGrLock, 1);
    EXPECT_EQ(kbd::ReadSharedWord(kbd::kSharedChordWindow), 0u);
    EXPECT_EQ(Trace(), Lines{});
    EXPECT_EQ(host::TheHandheld().StrayAccesses(), 0u);

    StartHardware();
    host::TheHandheld().sharedPage.Write32(kbd::kSharedChordWindow, 0x1234);
    EXPECT_EQ(kbd::ReadSharedWord(kbd::kSharedChordWindow), 0x1234u);
    kbd::WriteSharedWord(kbd::kSharedAltGrLock, 1);
    EXPECT_EQ(Trace(), Lines{"register A8014600 01"});
    EXPECT_EQ(host::TheHandheld().sharedPage.Read32(kbd::kSharedAltGrLock), 1u);
}

}  // namespace
