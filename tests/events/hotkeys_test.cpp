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

// An arbitrary non-zero handle. The tests place it at offset 0x1600 of the shared page, where the
// driver looks for the window to notify.
constexpr std::uint32_t kChordWindow = 0x4321;

const std::string kDisplayOn = EffectEscape(kEscapePowerState, -1, 0, 1);
const std::string kChordMessage = EffectMessage(kChordWindow, kMessageChordKey);

// ---------------------------------------------------------------- chord keys

std::vector<Step> ChordKeySteps(const std::vector<std::string>& message)
{
    return {
        Down(kChord1, {Press(MadeUp(VK_LWIN), 0), Press(Special(kChord1), 0)}, message),
        Down(kChord1, {Press(Special(kNoKey), 0)}),
        Down(kChord14, {Press(MadeUp(VK_LWIN), 0), Press(Special(kChord14), 0)}, message),
        Up(kChord1, {Release(VK_LWIN, 0), Release(kChord1, 0)}),
        Down(kChord14, {Press(Special(kNoKey), 0)}),
        Up(kChord14, {Release(VK_LWIN, 0), Release(kChord14, 0)}),
        Down(kChord1, {Press(MadeUp(VK_LWIN), 0), Press(Special(kChord1), 0)}, message),
    };
}

TEST(ChordKeys, NotifyTheWindowAtTheFirstPress)
{
    RunSequences({{"a window in the shared page", ChordKeySteps({kChordMessage})}},
                 [] { host::TheHandheld().sharedPage.Write32(kSharedChordWindow, kChordWindow); });
    RunSequences({{"no window in the shared page", ChordKeySteps({})}});
}

TEST_F(TranslationTest, EveryChordKeyIsAWindowsKeyChord)
{
    for (std::uint32_t v = kChord1; v <= kChord14; ++v) {
        SCOPED_TRACE(v);
        RunSteps({
            Down(v, {Press(MadeUp(VK_LWIN), 0), Press(Special(v), 0)}),
            Down(v, {Press(Special(kNoKey), 0)}),
            Up(v, {Release(VK_LWIN, 0), Release(v, 0)}),
        });
    }
}

// ---------------------------------------------------------------- utility key

TEST(UtilityKey, ActsAtItsRelease)
{
    RunSequences({
        {"no remote-access connection: key events, the lock state shared",
         {
             Down(kUtilityKey, {Press(Special(kNoKey), 0)}, {kDisplayOn}),
             Down(kUtilityKey, {Press(Special(kNoKey), 0)}, {kDisplayOn}),
             Up(kUtilityKey, {Press(MadeUp(VK_F20), 0), Press(kUtilityKey, 0)},
                {EffectSharedWrite(kSharedAltGrLock, 0)}),
         }},
        {"the lock held: 1 is shared and the lock stays",
         {
             Down(kLockKey, {}, {kLockOn}),
             Down(kUtilityKey, {Press(Special(kNoKey), 0)}, {kDisplayOn}),
             Up(kUtilityKey, {Press(MadeUp(VK_F20), 0), Press(kUtilityKey, 0)},
                {EffectSharedWrite(kSharedAltGrLock, 1)}),
             Up(kLockKey, {}, {kLockOff}),
         }},
        {"the lock tapped: 1 is shared before the lock ends",
         {
             Down(kLockKey, {}, {kLockOn}),
             Up(kLockKey, {}),
             Down(kUtilityKey, {Press(Special(kNoKey), 0)}, {kDisplayOn}),
             Up(kUtilityKey, {Press(MadeUp(VK_F20), 0), Press(kUtilityKey, 0)},
                {EffectSharedWrite(kSharedAltGrLock, 1), kLockOff}),
         }},
    });

    RunSequences(
        {
            {"a failing display counts as on",
             {
                 Down(kUtilityKey, {Press(Special(kNoKey), 0)},
                      {EffectEscape(kEscapePowerState, -1, 0, -1)}),
                 Up(kUtilityKey, {Press(MadeUp(VK_F20), 0), Press(kUtilityKey, 0)},
                    {EffectSharedWrite(kSharedAltGrLock, 0)}),
             }},
        },
        [] { host::SetFault(&host::Faults::displayFails, true); });
}

TEST(UtilityKey, WithARemoteAccessConnection)
{
    RunSequences({{"the QZUTIL window is told",
                   {
                       Down(kUtilityKey, {Press(Special(kNoKey), 0)}, {kDisplayOn}),
                       Up(kUtilityKey, {Press(Special(kNoKey), 0)},
                          {EffectMessage(0xA110, kMessageUtilityKey, "QZUTIL")}),
                   }}},
                 [] {
                     host::TheHandheld().remoteAccess.SetActiveConnections(2);
                     host::TheHandheld().windows.SetQzutilPresent(true);
                 });
    RunSequences({{"no QZUTIL window: the same event",
                   {
                       Down(kUtilityKey, {Press(Special(kNoKey), 0)}, {kDisplayOn}),
                       Up(kUtilityKey, {Press(Special(kNoKey), 0)}),
                   }}},
                 [] { host::TheHandheld().remoteAccess.SetActiveConnections(1); });
}

std::vector<Step> DisplayOffSteps(std::uint32_t state)
{
    const std::string asked =
        EffectEscape(kEscapePowerState, -1, static_cast<std::int32_t>(state), 1);
    return {
        Down(kUtilityKey, {Press(Special(kNoKey), 0)}, {asked}),
        Down(kUtilityKey, {Press(Special(kNoKey), 0)}),
        Up(kUtilityKey, {Press(Special(kNoKey), 0)}),
        Down(kUtilityKey, {Press(Special(kNoKey), 0)}, {asked}),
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
    RunSteps({Down(kUtilityKey, {Press(Special(kNoKey), 0)}, {kDisplayOn})});
    host::TheHandheld().display.SetPowerState(4);
    RunSteps({
        Down(kUtilityKey, {Press(Special(kNoKey), 0)}, {EffectEscape(kEscapePowerState, -1, 4, 1)}),
        Down(kUtilityKey, {Press(Special(kNoKey), 0)}),
    });
    host::TheHandheld().display.SetPowerState(0);
    RunSteps({
        Down(kUtilityKey, {Press(Special(kNoKey), 0)}),
        Up(kUtilityKey, {Press(Special(kNoKey), 0)}),
    });
}

TEST_F(TranslationTest, UtilityKeySharesTheLockInTheSharedPage)
{
    RunSteps({
        Down(kLockKey, {}, {kLockOn}),
        Up(kLockKey, {}),
        Down(kUtilityKey, {Press(Special(kNoKey), 0)}, {kDisplayOn}),
    });
    host::TheHandheld().sharedPage.Write32(kSharedAltGrLock, 7);
    RunSteps({Up(kUtilityKey, {Press(MadeUp(VK_F20), 0), Press(kUtilityKey, 0)},
                 {EffectSharedWrite(kSharedAltGrLock, 1), kLockOff})});
    EXPECT_EQ(host::TheHandheld().sharedPage.Read32(kSharedAltGrLock), 1u);
}

// After a failed hardware start-up the shared page may be missing: no window
// is told and nothing is written, the events stay.
TEST_F(TranslationTest, WithoutTheSharedPage)
{
    struct Unmapped {
        void* saved = kbd::link.sharedPage;
        Unmapped() { kbd::link.sharedPage = nullptr; }
        ~Unmapped() { kbd::link.sharedPage = saved; }
    };
    host::TheHandheld().sharedPage.Write32(kSharedChordWindow, kChordWindow);
    Unmapped unmapped;
    RunSteps({
        Down(kChord1, {Press(MadeUp(VK_LWIN), 0), Press(Special(kChord1), 0)}),
        Up(kChord1, {Release(VK_LWIN, 0), Release(kChord1, 0)}),
        Down(kUtilityKey, {Press(Special(kNoKey), 0)}, {kDisplayOn}),
        Up(kUtilityKey, {Press(MadeUp(VK_F20), 0), Press(kUtilityKey, 0)}),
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
//    key            setting  escape           read  write  step
    { VK_OEM_COMMA,  1,       kEscapeSetting1,  0,    1,    -4 },
    { VK_OEM_PERIOD, 1,       kEscapeSetting1,  0,    1,    +4 },
    { VK_OEM_3,      2,       kEscapeSetting2, 10,   11,    -4 },
    { VK_OEM_7,      2,       kEscapeSetting2, 10,   11,    +4 },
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
        ResetAll();
        host::TheHandheld().display.SetSetting(key.setting, 2);
        RunSteps({
            Down(VK_LMENU, {Press(Special(VK_LMENU), S(VK_LMENU))}),
            Down(key.vkey, {Press(kNoKey, 0)}, Stepped(key, 2)),
            Down(key.vkey, {Press(kNoKey, 0)}, Stepped(key, 2 + key.step)),
            Down(key.vkey, {Press(kNoKey, 0)}, Stepped(key, 2 + 2 * key.step)),
            Up(key.vkey, {Release(0, S(0)), Press(MadeUp(VK_LMENU), S(VK_LMENU))}),
            Up(VK_LMENU, {Press(MadeUp(0), 0), Release(0, 0), Release(VK_LMENU, S(VK_LMENU))}),
        });
        EXPECT_EQ(host::TheHandheld().display.Setting(key.setting), 2 + 3 * key.step);
        EXPECT_EQ(host::TheHandheld().display.Setting(3 - key.setting), 0);
    }
}

TEST(DisplayHotKeys, NeedAltWithoutCtrlOrShift)
{
    const DisplayHotKey& period = kDisplayHotKeys[1];
    RunSequences({
        {"right Alt",
         {
             Down(VK_RMENU, {Press(Special(VK_RMENU), S(VK_RMENU))}),
             Down(VK_OEM_PERIOD, {Press(kNoKey, 0)}, Stepped(period, 0)),
             Up(VK_OEM_PERIOD, {Release(0, S(0)), Press(MadeUp(VK_RMENU), S(VK_RMENU))}),
         }},
        {"Alt and Shift: the key itself",
         {
             Down(VK_LMENU, {Press(Special(VK_LMENU), S(VK_LMENU))}),
             Down(VK_LSHIFT, {Press(Special(VK_LSHIFT), S(VK_LSHIFT))}),
             Down(VK_OEM_COMMA, {Press(VK_OEM_COMMA, S(VK_OEM_COMMA))}),
             Up(VK_OEM_COMMA,
                {Release(VK_OEM_COMMA, S(VK_OEM_COMMA)), Press(MadeUp(VK_LMENU), S(VK_LMENU))}),
         }},
        {"Alt and Ctrl: the key itself",
         {
             Down(VK_RCONTROL, {Press(Special(VK_RCONTROL), S(VK_RCONTROL))}),
             Down(VK_RMENU, {Press(Special(VK_RMENU), S(VK_RMENU))}),
             Down(VK_OEM_7, {Press(VK_OEM_7, S(VK_OEM_7))}),
             Up(VK_OEM_7, {Release(VK_OEM_7, S(VK_OEM_7)), Press(MadeUp(VK_RMENU), S(VK_RMENU))}),
         }},
        {"a key delivered as itself repeats as itself once Alt is down",
         {
             Down(VK_OEM_PERIOD, {Press(VK_OEM_PERIOD, S(VK_OEM_PERIOD))}),
             Down(VK_LMENU, {Press(Special(VK_LMENU), S(VK_LMENU))}),
             Down(VK_OEM_PERIOD, {Press(VK_OEM_PERIOD, S(VK_OEM_PERIOD))}),
             Up(VK_OEM_PERIOD,
                {Release(VK_OEM_PERIOD, S(VK_OEM_PERIOD)), Press(MadeUp(VK_LMENU), S(VK_LMENU))}),
             Down(VK_OEM_PERIOD, {Press(kNoKey, 0)}, Stepped(period, 0)),
         }},
        {"a hot key leaves the restored Alt state alone",
         {
             Down(VK_LMENU, {Press(Special(VK_LMENU), S(VK_LMENU))}),
             Down(VK_RIGHT, {Press(MadeUp(0), 0), Release(0, 0), Release(VK_LMENU, S(VK_LMENU)),
                             Press(VK_END, S(VK_END))}),
             Up(VK_RIGHT, {Release(VK_END, S(VK_END)), Press(MadeUp(VK_LMENU), S(VK_LMENU))}),
             Down(VK_OEM_PERIOD, {Press(kNoKey, 0)}, Stepped(period, 0)),
             Up(VK_LMENU, {Press(MadeUp(0), 0), Release(0, 0), Release(VK_LMENU, S(VK_LMENU))}),
             Up(VK_OEM_PERIOD, {Release(0, S(0))}),
         }},
        {"with the overlay on",
         {
             Down(kLockKey, {}, {kLockOn}),
             Down(VK_LCONTROL, {Press(MadeUp(Special(VK_NUMLOCK)), S(VK_NUMLOCK))},
                  {EffectMode(kModeNumOverlay, true)}),
             Up(VK_LCONTROL, {}),
             Up(kLockKey, {}, {kLockOff}),
             Down(VK_LMENU, {Press(Special(VK_LMENU), S(VK_LMENU))}),
             Down(VK_OEM_COMMA, {Press(kNoKey, 0)}, Stepped(kDisplayHotKeys[0], 0)),
             Up(VK_OEM_COMMA,
                {Release(VK_DECIMAL, S(VK_DECIMAL)), Press(MadeUp(VK_LMENU), S(VK_LMENU))}),
             Down(VK_LSHIFT, {Press(Special(VK_LSHIFT), S(VK_LSHIFT))}),
             Down(VK_OEM_COMMA, {Press(VK_DECIMAL, S(VK_DECIMAL))}),
             Up(VK_OEM_COMMA,
                {Release(VK_DECIMAL, S(VK_DECIMAL)), Press(MadeUp(VK_LMENU), S(VK_LMENU))}),
             Down(VK_OEM_7, {Press(VK_OEM_7, S(VK_OEM_7))}),
         }},
    });
    RunSequences(
        {{"a failing read writes nothing",
          {
              Down(VK_LMENU, {Press(Special(VK_LMENU), S(VK_LMENU))}),
              Down(VK_OEM_COMMA, {Press(kNoKey, 0)}, {EffectEscape(kEscapeSetting1, 0, 0, -1)}),
          }}},
        [] { host::SetFault(&host::Faults::displayFails, true); });
}

// ---------------------------------------------------------------- the standby pulse

TEST_F(TranslationTest, EveryKeyDownPulsesFirstAndNoKeyUpDoes)
{
    host::TheHandheld().display.SetPowerState(4);
    const std::uint32_t keys[] = {'A',         VK_LSHIFT,   kLockKey, VK_LCONTROL,
                                  kChord1 + 4, kUtilityKey, VK_RIGHT, VK_OEM_COMMA};
    for (int round = 0; round < 2; ++round) {  // presses, then auto-repeats
        for (std::uint32_t key : keys) {
            SCOPED_TRACE(key);
            Translate(Action::Down, key);
            std::vector<host::TraceRecord> trace = host::TakeTrace();
            ASSERT_FALSE(trace.empty());
            EXPECT_TRUE(std::holds_alternative<host::PulseLine>(trace.front().body));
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
    kbd::ReportMode(0x12345678, true);
    EXPECT_EQ(TakeEffects(), (std::vector<std::string>{EffectMode(kModeCapsLock, true),
                                                       EffectMode(kModeNumOverlay, false),
                                                       EffectMode(0x12345678, true)}));
    host::TheHandheld().utility.SetPresent(false);
    kbd::ReportMode(kbd::kModeAltGrLock, true);
    EXPECT_EQ(TakeEffects(), std::vector<std::string>{});
    host::TheHandheld().utility.SetPresent(true);
    kbd::ReportMode(kbd::kModeAltGrLock, false);
    EXPECT_EQ(TakeEffects(), std::vector<std::string>{EffectMode(kModeAltGrLock, false)});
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
