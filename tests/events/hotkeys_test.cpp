// The keys that reach the rest of the device: chord keys, the utility key and
// the display hot keys; and the hot-key operations on their own.
#include <gtest/gtest.h>

#include <cstdint>
#include <variant>

#include "events/events.h"
#include "host/host.h"
#include "host/trace.h"
#include "link/link.h"
#include "platform/virtual_keys.h"
#include "tests/events/sequence.h"

namespace evtest {
namespace {

constexpr std::uint32_t kLockKey = 0x79;
constexpr std::uint32_t kUtilityKey = VK_OEM_8;
// An arbitrary non-zero handle. The tests place it at offset 0x1600 of the shared page, where the
// driver looks for the window to notify.
constexpr std::uint32_t kChordWindow = 0x4321;

const std::string kLockOn = EffectMode(0x69, true);
const std::string kLockOff = EffectMode(0x69, false);
// A display power query: -1 stands for no input, 0 is the power state read back and 1 the result
// of a call that worked.
const std::string kDisplayOn = EffectEscape(0x1804, -1, 0, 1);
const std::string kChordMessage = EffectMessage(kChordWindow, 0x201);

// ---------------------------------------------------------------- chord keys

std::vector<Step> ChordKeySteps(const std::vector<std::string>& message)
{
    // Whether a press is the first is tracked for each key. 0xD3 gets its full chord and message
    // while 0xC1 is still down, and its repeat stays a repeat after 0xC1 is released. The last
    // step shows that a release makes the next press of 0xC1 a first press again. Repeats send the
    // single word 0x020000FF and no message.
    return {
        Down(0xC1, {Press(0x0100005B, 0), Press(0x020000C1, 0)}, message),
        Down(0xC1, {Press(0x020000FF, 0)}),
        Down(0xD3, {Press(0x0100005B, 0), Press(0x020000D3, 0)}, message),
        Up(0xC1, {Release(0x5B, 0), Release(0xC1, 0)}),
        Down(0xD3, {Press(0x020000FF, 0)}),
        Up(0xD3, {Release(0x5B, 0), Release(0xD3, 0)}),
        Down(0xC1, {Press(0x0100005B, 0), Press(0x020000C1, 0)}, message),
    };
}

TEST(ChordKeys, NotifyTheWindowAtTheFirstPress)
{
    // The setup runs after the reset of each sequence, so the handle is in the page before the
    // first key.
    RunSequences({{"window at 0x1600", ChordKeySteps({kChordMessage})}},
                 [] { host::TheHandheld().sharedPage.Write32(0x1600, kChordWindow); });
    // Without a setup the reset page holds no window: the key events must be identical and just
    // the message drops out.
    RunSequences({{"no window at 0x1600", ChordKeySteps({})}});
}

TEST_F(TranslationTest, EveryChordKeyIsAWindowsKeyChord)
{
    // The range holds 19 keys, both ends included. Each first press carries the key in the low
    // byte, so 0xC5 is expected as 0x020000C5, while the release has the bare code without the
    // high byte.
    for (std::uint32_t v = 0xC1; v <= 0xD3; ++v) {
        SCOPED_TRACE(v);
        RunSteps({
            Down(v, {Press(0x0100005B, 0), Press(0x02000000 + v, 0)}),
            Down(v, {Press(0x020000FF, 0)}),
            Up(v, {Release(0x5B, 0), Release(v, 0)}),
        });
    }
}

// ---------------------------------------------------------------- utility key

TEST(UtilityKey, ActsAtItsRelease)
{
    // The key-up call produces two press events, 0x83 and then 0xDF, and no release events. The
    // value written at 0x600 is the lock state at that moment. With a tapped lock this same
    // release also ends the lock, so the write must come first: in the other order 0 would be
    // shared instead of 1.
    RunSequences({
        {"no remote-access connection: key events, the lock state shared",
         {
             Down(kUtilityKey, {Press(0x020000FF, 0)}, {kDisplayOn}),
             Down(kUtilityKey, {Press(0x020000FF, 0)}, {kDisplayOn}),
             Up(kUtilityKey, {Press(0x01000083, 0), Press(0xDF, 0)}, {EffectSharedWrite(0x600, 0)}),
         }},
        {"the lock held: 1 is shared and the lock stays",
         {
             Down(kLockKey, {}, {kLockOn}),
             Down(kUtilityKey, {Press(0x020000FF, 0)}, {kDisplayOn}),
             Up(kUtilityKey, {Press(0x01000083, 0), Press(0xDF, 0)}, {EffectSharedWrite(0x600, 1)}),
             Up(kLockKey, {}, {kLockOff}),
         }},
        {"the lock tapped: 1 is shared before the lock ends",
         {
             Down(kLockKey, {}, {kLockOn}),
             Up(kLockKey, {}),
             Down(kUtilityKey, {Press(0x020000FF, 0)}, {kDisplayOn}),
             Up(kUtilityKey, {Press(0x01000083, 0), Press(0xDF, 0)},
                {EffectSharedWrite(0x600, 1), kLockOff}),
         }},
    });

    // The query returns -1, yet the release still sends the two key events and shares the lock
    // state, as it does with the display on. A failed query must not swallow the key.
    RunSequences(
        {
            {"a failing display counts as on",
             {
                 Down(kUtilityKey, {Press(0x020000FF, 0)}, {EffectEscape(0x1804, -1, 0, -1)}),
                 Up(kUtilityKey, {Press(0x01000083, 0), Press(0xDF, 0)},
                    {EffectSharedWrite(0x600, 0)}),
             }},
        },
        [] { host::SetFault(&host::Faults::displayFails, true); });
}

TEST(UtilityKey, WithARemoteAccessConnection)
{
    // With a connection the release sends the neutral word 0x020000FF in place of 0x83 and 0xDF,
    // and nothing is written at 0x600. The press does not differ, because the connection matters
    // at the release.
    RunSequences(
        {{"the QZUTIL window is told",
          {
              Down(kUtilityKey, {Press(0x020000FF, 0)}, {kDisplayOn}),
              Up(kUtilityKey, {Press(0x020000FF, 0)}, {EffectMessage(0xA110, 0x400, "QZUTIL")}),
          }}},
        [] {
            // Two connections here and one in the next run: a count above zero is enough, it need
            // not be exactly one.
            host::TheHandheld().remoteAccess.SetActiveConnections(2);
            host::TheHandheld().windows.SetQzutilPresent(true);
        });
    // The missing window takes away the message alone. The key does not fall back to the events it
    // sends without a connection.
    RunSequences({{"no QZUTIL window: the same event",
                   {
                       Down(kUtilityKey, {Press(0x020000FF, 0)}, {kDisplayOn}),
                       Up(kUtilityKey, {Press(0x020000FF, 0)}),
                   }}},
                 [] { host::TheHandheld().remoteAccess.SetActiveConnections(1); });
}

// The first press finds the display off and remembers it, so the repeat does not query again. The
// release then sends the neutral word, with no message and no shared write. It also clears the
// memory, which is why the last press queries once more.
std::vector<Step> DisplayOffSteps(std::uint32_t state)
{
    const std::string asked = EffectEscape(0x1804, -1, static_cast<std::int32_t>(state), 1);
    return {
        Down(kUtilityKey, {Press(0x020000FF, 0)}, {asked}),
        Down(kUtilityKey, {Press(0x020000FF, 0)}),
        Up(kUtilityKey, {Press(0x020000FF, 0)}),
        Down(kUtilityKey, {Press(0x020000FF, 0)}, {asked}),
    };
}

TEST(UtilityKey, WithTheDisplayOffOnlyWakesIt)
{
    // States 3 and 4 both count as off; the state appears in the expected query as the value read.
    RunSequences({{"power state 3", DisplayOffSteps(3)}},
                 [] { host::TheHandheld().display.SetPowerState(3); });
    RunSequences({{"power state 4", DisplayOffSteps(4)}},
                 [] { host::TheHandheld().display.SetPowerState(4); });
    // A connection and a window change nothing then.
    RunSequences({{"power state 4, connection active", DisplayOffSteps(4)}}, [] {
        // Both conditions for the QZUTIL message are met here, so its absence shows that the
        // display check takes precedence over the connection.
        host::TheHandheld().display.SetPowerState(4);
        host::TheHandheld().remoteAccess.SetActiveConnections(1);
        host::TheHandheld().windows.SetQzutilPresent(true);
    });
}

TEST_F(TranslationTest, UtilityKeyAsksUntilTheDisplayIsOff)
{
    // The display is on at the first press, so nothing is remembered yet and the next repeat has
    // to query again.
    RunSteps({Down(kUtilityKey, {Press(0x020000FF, 0)}, {kDisplayOn})});
    // The display goes off while the key is held. The first repeat after that sees state 4; the
    // second no longer asks.
    host::TheHandheld().display.SetPowerState(4);
    RunSteps({
        Down(kUtilityKey, {Press(0x020000FF, 0)}, {EffectEscape(0x1804, -1, 4, 1)}),
        Down(kUtilityKey, {Press(0x020000FF, 0)}),
    });
    // Turning the display back on does not undo what the held key has seen. The repeat stays
    // silent and the release still sends the neutral word, so one hold of the key cannot both wake
    // the display and act as the utility key.
    host::TheHandheld().display.SetPowerState(0);
    RunSteps({
        Down(kUtilityKey, {Press(0x020000FF, 0)}),
        Up(kUtilityKey, {Press(0x020000FF, 0)}),
    });
}

TEST_F(TranslationTest, UtilityKeySharesTheLockInTheSharedPage)
{
    // The tap leaves a one-shot lock, so the release of the utility key both shares the lock state
    // and ends the lock.
    RunSteps({
        Down(kLockKey, {}, {kLockOn}),
        Up(kLockKey, {}),
        Down(kUtilityKey, {Press(0x020000FF, 0)}, {kDisplayOn}),
    });
    // The old 7 must be replaced as a whole by the lock state, not combined with it.
    host::TheHandheld().sharedPage.Write32(0x600, 7);
    RunSteps({Up(kUtilityKey, {Press(0x01000083, 0), Press(0xDF, 0)},
                 {EffectSharedWrite(0x600, 1), kLockOff})});
    // Reads the page itself, so the write is checked in memory as well as in the trace. It stays 1
    // although the lock has ended since.
    EXPECT_EQ(host::TheHandheld().sharedPage.Read32(0x600), 1u);
}

// After a failed hardware start-up the shared page may be missing: no window
// is told and nothing is written, the events stay.
TEST_F(TranslationTest, WithoutTheSharedPage)
{
    // Restores the pointer when the test leaves its scope, also after a failed assertion. The
    // windows are mapped once for the whole program, so a pointer left null would break the tests
    // that follow. The initializer of the saved pointer runs before the constructor body clears
    // the original.
    struct Unmapped {
        void* saved = kbd::link.sharedPage;
        Unmapped() { kbd::link.sharedPage = nullptr; }
        ~Unmapped() { kbd::link.sharedPage = saved; }
    };
    // The window is registered before the driver loses its pointer, so the missing message comes
    // from the unmapped page and not from an absent handle.
    host::TheHandheld().sharedPage.Write32(0x1600, kChordWindow);
    Unmapped unmapped;
    RunSteps({
        Down(0xC1, {Press(0x0100005B, 0), Press(0x020000C1, 0)}),
        Up(0xC1, {Release(0x5B, 0), Release(0xC1, 0)}),
        Down(kUtilityKey, {Press(0x020000FF, 0)}, {kDisplayOn}),
        Up(kUtilityKey, {Press(0x01000083, 0), Press(0xDF, 0)}),
    });
}

// ---------------------------------------------------------------- display hot keys

struct DisplayHotKey {
    std::uint32_t vkey;
    // Number of the emulated display setting, 1 or 2, used to preset it and read it back; the
    // driver itself addresses a setting by the escape and its two codes.
    int setting;
    std::uint32_t escape;
    // Input of the escape call that reads the current value; the write code is the input of the
    // call that stores the new one.
    std::uint32_t readCode;
    std::uint32_t writeCode;
    // Signed change for one press or repeat.
    std::int32_t step;
};

// clang-format off
constexpr DisplayHotKey kDisplayHotKeys[] = {
//    key            setting  escape      read  write  step
    { VK_OEM_COMMA,  1,       0xC0230004,  0,    1,    -4 },
    { VK_OEM_PERIOD, 1,       0xC0230004,  0,    1,    +4 },
    { VK_OEM_3,      2,       0xC0230008, 10,   11,    -4 },
    { VK_OEM_7,      2,       0xC0230008, 10,   11,    +4 },
};
// clang-format on

std::vector<std::string> Stepped(const DisplayHotKey& key, std::int32_t from)
{
    // A step is a read followed by a write of the sum. From 2 with a step of -4 the read reports 2
    // and the write carries -2.
    return {EffectEscape(key.escape, key.readCode, from, 1),
            EffectEscape(key.escape, key.writeCode, from + key.step, 1)};
}

TEST_F(TranslationTest, DisplayHotKeysStepAtThePressAndEveryRepeat)
{
    for (const DisplayHotKey& key : kDisplayHotKeys) {
        SCOPED_TRACE(key.vkey);
        // The loop runs inside a single test, so keys held, settings and trace from the previous
        // table row must be cleared by hand.
        ResetAll();
        host::TheHandheld().display.SetSetting(key.setting, 2);
        // From 2, a step of -4 gives -2, -6 and -10, so each repeat must read the value that the
        // one before it wrote. The hot key's release has word 0 and is followed by a new press of
        // Alt; the release of Alt then needs three events.
        RunSteps({
            Down(VK_LMENU, {Press(0x020000A4, S(0xA4))}),
            Down(key.vkey, {Press(0xFF, 0)}, Stepped(key, 2)),
            Down(key.vkey, {Press(0xFF, 0)}, Stepped(key, 2 + key.step)),
            Down(key.vkey, {Press(0xFF, 0)}, Stepped(key, 2 + 2 * key.step)),
            Up(key.vkey, {Release(0, S(0)), Press(0x010000A4, S(0xA4))}),
            Up(VK_LMENU, {Press(0x01000000, 0), Release(0, 0), Release(0xA4, S(0xA4))}),
        });
        EXPECT_EQ(host::TheHandheld().display.Setting(key.setting), 2 + 3 * key.step);
        // With settings 1 and 2, 3 minus the number gives the other one. It must still be 0, which
        // catches a key wired to the wrong escape.
        EXPECT_EQ(host::TheHandheld().display.Setting(3 - key.setting), 0);
    }
}

TEST(DisplayHotKeys, NeedAltWithoutCtrlOrShift)
{
    const DisplayHotKey& period = kDisplayHotKeys[1];
    // What a key does is settled at its first press and kept until its release: period pressed
    // before Alt goes on repeating as itself, and becomes a hot key at the next press. The release
    // is less fixed. It presses Alt again only if Alt is still down, and with the overlay on it
    // carries the overlay key 0x6E although the press was a hot key.
    RunSequences({
        {"right Alt",
         {
             Down(VK_RMENU, {Press(0x020000A5, S(0xA5))}),
             Down(VK_OEM_PERIOD, {Press(0xFF, 0)}, Stepped(period, 0)),
             Up(VK_OEM_PERIOD, {Release(0, S(0)), Press(0x010000A5, S(0xA5))}),
         }},
        {"Alt and Shift: the key itself",
         {
             Down(VK_LMENU, {Press(0x020000A4, S(0xA4))}),
             Down(VK_LSHIFT, {Press(0x020000A0, S(0xA0))}),
             Down(VK_OEM_COMMA, {Press(VK_OEM_COMMA, S(VK_OEM_COMMA))}),
             Up(VK_OEM_COMMA, {Release(VK_OEM_COMMA, S(VK_OEM_COMMA)), Press(0x010000A4, S(0xA4))}),
         }},
        {"Alt and Ctrl: the key itself",
         {
             Down(VK_RCONTROL, {Press(0x020000A3, S(0xA3))}),
             Down(VK_RMENU, {Press(0x020000A5, S(0xA5))}),
             Down(VK_OEM_7, {Press(VK_OEM_7, S(VK_OEM_7))}),
             Up(VK_OEM_7, {Release(VK_OEM_7, S(VK_OEM_7)), Press(0x010000A5, S(0xA5))}),
         }},
        {"a key delivered as itself repeats as itself once Alt is down",
         {
             Down(VK_OEM_PERIOD, {Press(VK_OEM_PERIOD, S(VK_OEM_PERIOD))}),
             Down(VK_LMENU, {Press(0x020000A4, S(0xA4))}),
             Down(VK_OEM_PERIOD, {Press(VK_OEM_PERIOD, S(VK_OEM_PERIOD))}),
             Up(VK_OEM_PERIOD,
                {Release(VK_OEM_PERIOD, S(VK_OEM_PERIOD)), Press(0x010000A4, S(0xA4))}),
             Down(VK_OEM_PERIOD, {Press(0xFF, 0)}, Stepped(period, 0)),
         }},
        {"a hot key leaves the restored Alt state alone",
         {
             Down(VK_LMENU, {Press(0x020000A4, S(0xA4))}),
             Down(VK_RIGHT, {Press(0x01000000, 0), Release(0, 0), Release(0xA4, S(0xA4)),
                             Press(0x23, S(0x23))}),
             Up(VK_RIGHT, {Release(0x23, S(0x23)), Press(0x010000A4, S(0xA4))}),
             Down(VK_OEM_PERIOD, {Press(0xFF, 0)}, Stepped(period, 0)),
             Up(VK_LMENU, {Press(0x01000000, 0), Release(0, 0), Release(0xA4, S(0xA4))}),
             Up(VK_OEM_PERIOD, {Release(0, S(0))}),
         }},
        {"with the overlay on",
         {
             Down(kLockKey, {}, {kLockOn}),
             Down(VK_LCONTROL, {Press(0x03000090, S(0x90))}, {EffectMode(0x6B, true)}),
             Up(VK_LCONTROL, {}),
             Up(kLockKey, {}, {kLockOff}),
             Down(VK_LMENU, {Press(0x020000A4, S(0xA4))}),
             Down(VK_OEM_COMMA, {Press(0xFF, 0)}, Stepped(kDisplayHotKeys[0], 0)),
             Up(VK_OEM_COMMA, {Release(0x6E, S(0x6E)), Press(0x010000A4, S(0xA4))}),
             Down(VK_LSHIFT, {Press(0x020000A0, S(0xA0))}),
             Down(VK_OEM_COMMA, {Press(0x6E, S(0x6E))}),
             Up(VK_OEM_COMMA, {Release(0x6E, S(0x6E)), Press(0x010000A4, S(0xA4))}),
             Down(VK_OEM_7, {Press(VK_OEM_7, S(VK_OEM_7))}),
         }},
    });
    // The new value is derived from the one read, so after a failed read there is nothing valid to
    // write. The key event 0xFF is sent all the same.
    RunSequences({{"a failing read writes nothing",
                   {
                       Down(VK_LMENU, {Press(0x020000A4, S(0xA4))}),
                       Down(VK_OEM_COMMA, {Press(0xFF, 0)}, {EffectEscape(0xC0230004, 0, 0, -1)}),
                   }}},
                 [] { host::SetFault(&host::Faults::displayFails, true); });
}

// ---------------------------------------------------------------- the standby pulse

TEST_F(TranslationTest, EveryKeyDownPulsesFirstAndNoKeyUpDoes)
{
    // With the display off, a repeat of the utility key makes no query. The pulse is still
    // expected from it.
    host::TheHandheld().display.SetPowerState(4);
    // The order matters: the lock key comes before VK_LCONTROL, so that Ctrl is pressed under the
    // lock and takes the overlay path.
    const std::uint32_t keys[] = {'A',  VK_LSHIFT,   kLockKey, VK_LCONTROL,
                                  0xC5, kUtilityKey, VK_RIGHT, VK_OEM_COMMA};
    for (int round = 0; round < 2; ++round) {  // presses, then auto-repeats
        for (std::uint32_t key : keys) {
            SCOPED_TRACE(key);
            Translate(Action::Down, key);
            // Uses the raw trace because TakeEffects drops the pulses, which are the subject here.
            std::vector<host::TraceRecord> trace = host::TakeTrace();
            // Stops before front() is called on an empty trace, which would be undefined.
            ASSERT_FALSE(trace.empty());
            EXPECT_TRUE(std::holds_alternative<host::PulseLine>(trace.front().body));
            // Starting at 1 makes the rule exact: one pulse, ahead of every other effect.
            for (std::size_t i = 1; i < trace.size(); ++i)
                EXPECT_FALSE(std::holds_alternative<host::PulseLine>(trace[i].body));
        }
    }
    for (std::uint32_t key : keys) {
        SCOPED_TRACE(key);
        Translate(Action::Up, key);
        for (const host::TraceRecord& record : host::TakeTrace())
            EXPECT_FALSE(std::holds_alternative<host::PulseLine>(record.body));
    }
}

// ---------------------------------------------------------------- the operations

TEST_F(TranslationTest, ModeReportsOpenTheUtilityDeviceEachTime)
{
    kbd::ReportMode(kbd::kModeCapsLock, true);
    kbd::ReportMode(kbd::kModeNumOverlay, false);
    // An id that is no known mode has to reach the device unchanged; nothing filters or maps it.
    kbd::ReportMode(0x12345678, true);
    EXPECT_EQ(TakeEffects(),
              (std::vector<std::string>{EffectMode(0x64, true), EffectMode(0x6B, false),
                                        EffectMode(0x12345678, true)}));
    // With the device absent the report is dropped, not queued: the later check sees just the
    // report made after its return.
    host::TheHandheld().utility.SetPresent(false);
    kbd::ReportMode(kbd::kModeAltGrLock, true);
    EXPECT_EQ(TakeEffects(), std::vector<std::string>{});
    host::TheHandheld().utility.SetPresent(true);
    // This report gets through without any restart, so an earlier failure to reach the device is
    // not remembered.
    kbd::ReportMode(kbd::kModeAltGrLock, false);
    EXPECT_EQ(TakeEffects(), std::vector<std::string>{EffectMode(0x69, false)});
}

TEST_F(TranslationTest, DisplayIsOffInPowerStates3And4)
{
    // State 5 and 0xFFFFFFFF rule out a test such as "3 or above"; the two off states are matched
    // exactly.
    struct {
        std::uint32_t state;
        bool off;
    } const cases[] = {{0, false}, {1, false}, {2, false},         {3, true},
                       {4, true},  {5, false}, {0xFFFFFFFF, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        host::TheHandheld().display.SetPowerState(c.state);
        EXPECT_EQ(kbd::IsDisplayOff(), c.off);
        // A failed query reads as on in each case, including states 3 and 4, so the state must not
        // be used unless the call succeeded.
        host::SetFault(&host::Faults::displayFails, true);
        EXPECT_FALSE(kbd::IsDisplayOff());
        // The fault has to be lifted before the next case, whose first check needs a working
        // query.
        host::SetFault(&host::Faults::displayFails, false);
    }
}

TEST_F(TranslationTest, StepDisplaySettingAddsOrSubtractsExactly4)
{
    // The last two cases wrap around in 32 bits instead of stopping at the limit: 0x7FFFFFFE + 4
    // is 0x80000002, read as -0x7FFFFFFE, and -0x7FFFFFFF - 4 becomes 0x7FFFFFFD.
    struct {
        int setting;
        std::int32_t from;
        bool up;
        std::int32_t to;
    } const cases[] = {
        {1, 2, false, -2},
        {1, 0, true, 4},
        {1, -1, true, 3},
        {2, 2, false, -2},
        {2, 0x7FFFFFFE, true, -0x7FFFFFFE},
        {2, -0x7FFFFFFF, false, 0x7FFFFFFD},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from);
        ResetAll();
        host::TheHandheld().display.SetSetting(c.setting, c.from);
        // Rows 0 and 2 supply the escape and codes of settings 1 and 2. The row's own step is not
        // used; the direction comes from the case.
        const DisplayHotKey& key = kDisplayHotKeys[c.setting == 1 ? 0 : 2];
        kbd::StepDisplaySetting(key.escape, key.readCode, key.writeCode, c.up);
        EXPECT_EQ(host::TheHandheld().display.Setting(c.setting), c.to);
        EXPECT_EQ(TakeEffects(),
                  (std::vector<std::string>{EffectEscape(key.escape, key.readCode, c.from, 1),
                                            EffectEscape(key.escape, key.writeCode, c.to, 1)}));
    }
}

TEST_F(TranslationTest, RemoteAccessConnectionsAreCounted)
{
    // Zero before a connection is set shows that the 3 below is the emulated count and not a
    // leftover.
    EXPECT_EQ(kbd::CountRemoteAccessConnections(), 0u);
    host::TheHandheld().remoteAccess.SetActiveConnections(3);
    EXPECT_EQ(kbd::CountRemoteAccessConnections(), 3u);
}

}  // namespace
}  // namespace evtest
