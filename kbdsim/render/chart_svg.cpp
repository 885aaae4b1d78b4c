// The layout chart: a picture of the keyboard with each key's legends, drawn
// from the layout probe. Only the physical arrangement of the keys is the
// chart's own; the legends and the names of the keys without characters
// come from what the library answers.

#include "kbdsim/render/chart_svg.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/handheld.h"
#include "kbdsim/language/virtual_keys.h"
#include "kbdsim/text/format.h"
#include "kbdsim/text/utf8.h"

namespace kbdsim {

namespace {

// Where the keys sit, row by row, in quarters of a key's width; key 0 is a
// gap. Every row is 15 keys wide.
struct Cap {
    std::uint8_t key;
    int quarters;
};

// clang-format off
const std::vector<std::vector<Cap>> kRows = {
    // Esc and the fourteen chord keys
    {{1, 4}, {2, 4}, {3, 4}, {4, 4}, {5, 4}, {6, 4}, {7, 4}, {8, 4}, {9, 4}, {10, 4},
     {11, 4}, {12, 4}, {13, 4}, {14, 4}, {15, 4}},
    // the digits, with Backspace
    {{102, 4}, {17, 4}, {18, 4}, {19, 4}, {20, 4}, {21, 4}, {22, 4}, {23, 4}, {24, 4},
     {25, 4}, {26, 4}, {27, 4}, {28, 4}, {44, 8}},
    // Q W E R T Y, with Delete and the utility key
    {{81, 6}, {33, 4}, {34, 4}, {35, 4}, {36, 4}, {37, 4}, {38, 4}, {39, 4}, {40, 4},
     {41, 4}, {42, 4}, {43, 4}, {121, 4}, {127, 6}},
    // A S D F, the AltGr-lock key where a Caps Lock key would be, and Enter
    {{120, 7}, {49, 4}, {50, 4}, {51, 4}, {52, 4}, {53, 4}, {54, 4}, {55, 4}, {56, 4},
     {57, 4}, {58, 4}, {59, 4}, {60, 4}, {76, 5}},
    // Z X C V, the Shift keys and Up
    {{83, 5}, {65, 4}, {66, 4}, {67, 4}, {68, 4}, {69, 4}, {70, 4}, {71, 4}, {72, 4},
     {73, 4}, {74, 4}, {75, 4}, {0, 3}, {90, 4}, {92, 4}},
    // the modifiers, the space bar and the arrows
    {{114, 5}, {113, 5}, {101, 5}, {116, 24}, {0, 9}, {105, 4}, {106, 4}, {107, 4}},
};
// clang-format on

// A dead key on the Ctrl+Alt layer whose accent releasing Alt uses up: the
// chart says how to keep it.
std::vector<std::string> SpentDeadKeyNotes(const LayoutProbe& probe)
{
    std::vector<std::string> notes;
    for (std::size_t number = 1; number < probe.keys.size(); ++number) {
        if (!probe.keys[number].spentOnAltRelease)
            continue;
        std::string key = std::to_string(number);
        std::string accent = Utf8(probe.keys[number].altGr->character);
        std::string note = "Key " + key;
        note.append(": releasing Alt uses up the dead ").append(accent);
        note.append(" of Ctrl+Alt+").append(key).append(" (then A gives a); the AltGr lock, then ");
        note.append(key).append(", keeps it.");
        notes.push_back(note);
    }
    return notes;
}

std::string Escape(std::string_view text)
{
    std::string escaped;
    for (char c : text) {
        switch (c) {
            case '&':
                escaped += "&amp;";
                break;
            case '<':
                escaped += "&lt;";
                break;
            case '>':
                escaped += "&gt;";
                break;
            case '"':
                escaped += "&quot;";
                break;
            default:
                escaped += c;
        }
    }
    return escaped;
}

bool Printable(const std::optional<Legend>& legend)
{
    return legend && legend->character > 0x20 && legend->character != 0x7F &&
           !(legend->character >= 0x80 && legend->character < 0xA0) &&
           !(legend->character >= 0xD800 && legend->character < 0xE000) &&
           legend->character < 0x10000;
}

bool SameLegend(const std::optional<Legend>& a, const std::optional<Legend>& b)
{
    if (!a || !b)
        return !a && !b;
    return a->character == b->character && a->dead == b->dead;
}

// A letter whose Shift character is its capital shows only the capital, as
// keycaps do: on the base layer, and on the AltGr and AltGr-lock layers with
// their Shift.
bool IsLetterPair(const std::optional<Legend>& low, const std::optional<Legend>& high)
{
    if (!low || !high || low->dead || high->dead)
        return false;
    std::uint32_t lower = low->character, upper = high->character;
    bool latin =
        (lower >= 'a' && lower <= 'z') || (lower >= 0xE0 && lower <= 0xFE && lower != 0xF7);
    return latin && upper == lower - 0x20;
}

bool IsLetterPair(const ProbedKey& key)
{
    return IsLetterPair(key.base, key.shift);
}

// The layers a cap shows; the Ctrl layers' characters are control
// characters, which kbdsim keys lists.
constexpr Layer kDrawnLayers[] = {Layer::Base,       Layer::Shift,     Layer::AltGr,
                                  Layer::AltGrShift, Layer::AltGrLock, Layer::AltGrLockShift};

// The label of a key that gives no printable character.
std::string RoleOf(const ProbedKey& key)
{
    if (key.altGrLockKey)
        return "AltGr lock";
    if (int chord = host::handheld::ChordOfVirtualKey(key.vk); chord != 0)
        return "chord " + std::to_string(chord);
    std::string_view cap = KeyCapLabel(key.vk);
    return cap.empty() ? VirtualKeyName(key.vk) : std::string(cap);
}

bool HasCharacters(const ProbedKey& key)
{
    // The space bar's character is invisible, and Esc, Tab, Enter and
    // Backspace give control characters: those keys are named instead.
    return std::any_of(std::begin(kDrawnLayers), std::end(kDrawnLayers),
                       [&](Layer layer) { return Printable(LegendOn(key, layer)); });
}

bool HasDeadKey(const ProbedKey& key)
{
    return std::any_of(std::begin(kDrawnLayers), std::end(kDrawnLayers), [&](Layer layer) {
        const std::optional<Legend>& legend = LegendOn(key, layer);
        return Printable(legend) && legend->dead;
    });
}

std::string Describe(const char* what, const std::optional<Legend>& legend)
{
    if (!legend)
        return "";
    std::string glyph = Printable(legend) ? Utf8(legend->character) + " " : "";
    std::string code = Format("U+%04X", legend->character);
    if (legend->dead)
        return std::string(" · ") + what + " dead key (then the space bar gives " + glyph + code +
               ")";
    return std::string(" · ") + what + " " + glyph + code;
}

constexpr int kUnit = 64;  // one key's width, in pixels
constexpr int kGap = 5;    // between two caps
constexpr int kMargin = 24;
constexpr int kTop = 64;  // below the title
constexpr int kWidthUnits = 15;
constexpr int kNoteLine = 17;  // between two lines of the explanation

constexpr int kRoomForNote = 3 * kUnit;  // a cap this wide has room for a note

struct Box {
    int x, y, w, h;
};

std::string Text(const std::string& cls, int x, int y, const std::string& text,
                 const char* anchor = "start")
{
    return Format("<text class=\"%s\" x=\"%d\" y=\"%d\" text-anchor=\"%s\">", cls.c_str(), x, y,
                  anchor) +
           Escape(text) + "</text>";
}

std::string LegendText(const std::string& cls, const Legend& legend, int x, int y,
                       const char* anchor = "start")
{
    return Text(cls + (legend.dead ? " dead" : ""), x, y, Utf8(legend.character), anchor);
}

std::string DrawKey(std::uint8_t number, const ProbedKey& key, Box b)
{
    std::string svg = Format("<g id=\"key-%u\" class=\"key\">", number);
    std::string title =
        "key " + std::to_string(number) +
        (key.altGrLockKey ? " · AltGr-lock key, never delivered" : " · " + VirtualKeyName(key.vk));
    for (Layer layer : kDrawnLayers)
        title += Describe(std::string(NamesOf(layer).name).c_str(), LegendOn(key, layer));
    if (key.overlay)
        title += " · numeric overlay " + VirtualKeyName(key.overlayVk) + " " + Utf8(*key.overlay);
    svg += "<title>" + Escape(title) + "</title>";

    bool characters = HasCharacters(key);
    svg += Format("<rect class=\"%s\" x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" rx=\"6\"/>",
                  !characters       ? "cap role"
                  : HasDeadKey(key) ? "cap deadkey"
                                    : "cap",
                  b.x, b.y, b.w, b.h);
    svg += Text("number", b.x + b.w / 2, b.y + 13, std::to_string(number), "middle");

    if (!characters) {
        std::string role = RoleOf(key);
        svg += Text("role", b.x + b.w / 2, b.y + b.h / 2 + 8, role, "middle");
        // A key that types under AltGr but not under the lock (the space
        // bar) says so where there is room: it looks the same otherwise.
        if (key.altGr && !key.altGrLock && b.w >= kRoomForNote)
            svg += Text("lock small", b.x + b.w - 6, b.y + b.h - 8, "nothing under the AltGr lock",
                        "end");
        return svg + "</g>";
    }
    int left = b.x + 6, right = b.x + b.w - 6, top = b.y + 27, bottom = b.y + b.h - 8;
    if (IsLetterPair(key)) {
        svg += LegendText("shift letter", *key.shift, left, top + 2);
    } else {
        if (Printable(key.shift))
            svg += LegendText("shift", *key.shift, left, top);
        if (Printable(key.base))
            svg += LegendText("base", *key.base, left, bottom);
    }
    // The right side: AltGr below and AltGr+Shift above (a letter pair as its
    // capital, below), then the AltGr lock's where they differ, in the
    // places left.
    std::vector<std::pair<std::string, Legend>> rightLegends;
    auto layer = [&](const char* cls, const std::optional<Legend>& low,
                     const std::optional<Legend>& high) {
        if (IsLetterPair(low, high)) {
            rightLegends.push_back({cls, *high});
            return;
        }
        if (Printable(low))
            rightLegends.push_back({cls, *low});
        if (Printable(high))
            rightLegends.push_back({cls, *high});
    };
    layer("altgr", key.altGr, key.altGrShift);
    if (!SameLegend(key.altGrLock, key.altGr) || !SameLegend(key.altGrLockShift, key.altGrShift))
        layer("lock", key.altGrLock, key.altGrLockShift);
    const int places[] = {bottom, top, b.y + b.h / 2 + 6};
    for (std::size_t i = 0; i < rightLegends.size() && i < std::size(places); ++i)
        svg += LegendText(rightLegends[i].first, rightLegends[i].second, right, places[i], "end");
    if (key.overlay && *key.overlay >= 0x20) {
        int middle = b.x + b.w / 2;
        svg += Format("<rect class=\"pad\" x=\"%d\" y=\"%d\" width=\"16\" height=\"16\" rx=\"3\"/>",
                      middle - 8, b.y + b.h - 25) +
               Text("overlay", middle, b.y + b.h - 12, Utf8(*key.overlay), "middle");
    }
    return svg + "</g>";
}

Box CapBox(int row, int quarters, int width)
{
    return {kMargin + quarters * kUnit / 4, kTop + row * kUnit, width * kUnit / 4 - kGap,
            kUnit - kGap};
}

// A key that explains where each legend sits, and what the colours mean.
std::string Key(int y, const std::vector<std::string>& notes)
{
    Box b{kMargin, y, 5 * kUnit / 2 - kGap, kUnit - kGap};
    int left = b.x + 7, right = b.x + b.w - 7, top = b.y + 24, bottom = b.y + b.h - 9;
    std::string svg = "<g id=\"explanation\">";
    svg += Format("<rect class=\"cap\" x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" rx=\"6\"/>",
                  b.x, b.y, b.w, b.h);
    svg += Text("number", b.x + b.w / 2, b.y + 11, "key number", "middle");
    svg += Text("shift small", left, top, "Shift");
    svg += Text("base small", left, bottom, "base");
    svg += Text("altgr small", right, bottom, "AltGr", "end");
    svg += Text("lock small", right, top, "lock", "end");
    int middle = b.x + b.w / 2;
    svg += Format("<rect class=\"pad\" x=\"%d\" y=\"%d\" width=\"26\" height=\"16\" rx=\"3\"/>",
                  middle - 13, b.y + b.h / 2 - 6) +
           Text("overlay small", middle, b.y + b.h / 2 + 6, "pad", "middle");
    int x = b.x + b.w + 16;
    const std::string lines[] = {
        "Shift above, base below; a letter shows its capital. AltGr (Ctrl+Alt): right, Shift "
        "above.",
        std::string("lock: with the AltGr lock on (hold or tap the AltGr-lock key), ") +
            "where it differs from AltGr.",
        "pad: the numeric overlay, toggled by left Ctrl while the AltGr lock is on. Ctrl: kbdsim "
        "keys.",
        "Red: a dead key, which puts its accent on the next key (´ then e gives é).",
    };
    for (int i = 0; i < 4; ++i)
        svg += Text(i == 3 ? "note deadnote" : "note", x, b.y + 13 + i * kNoteLine, lines[i]);
    for (std::size_t i = 0; i < notes.size(); ++i)
        svg += Text("note deadnote", x, b.y + 13 + (4 + static_cast<int>(i)) * kNoteLine, notes[i]);
    return svg + "</g>";
}

// Sized and coloured to be read where the README shows the chart, 880
// pixels wide: every text at least 4.5:1 against what is behind it. A dead
// key's whole cap is tinted and outlined, so that it is seen at once.
const char* const kStyle =
    "text{font-family:'DejaVu Sans','Noto Sans',Verdana,Arial,sans-serif;fill:#222}"
    ".title{font-size:22px;font-weight:bold}"
    ".subtitle{font-size:13px;fill:#555}"
    ".cap{fill:#f6f5f4;stroke:#77767b;stroke-width:1}"
    ".deadkey{fill:#fdeced;stroke:#a51d2d;stroke-width:2}"
    ".role{fill:#deddda}"
    "text.role{fill:#3d3846;font-size:12px}"
    ".number{font-size:11px;fill:#5e5c64}"
    ".base,.shift{font-size:18px}"
    ".letter{font-size:20px}"
    ".altgr{font-size:16px;fill:#1a5fb4}"
    ".lock{font-size:16px;fill:#813d9c}"
    "rect.pad{fill:#dff3e4;stroke:#26a269;stroke-width:1}"
    ".overlay{font-size:13px;font-weight:bold;fill:#17603a}"
    ".dead{fill:#a51d2d;font-weight:bold}"
    ".small{font-size:11px}"
    ".note{font-size:13px;fill:#3d3846}"
    ".deadnote{fill:#a51d2d}";

}  // namespace

std::string ChartSvg(const LayoutProbe& probe)
{
    std::vector<std::vector<Cap>> rows = kRows;
    // Keys that deliver something but have no place above get a row of their
    // own, so that nothing the library answers is left out.
    std::vector<Cap> others;
    for (std::size_t number = 1; number < probe.keys.size(); ++number) {
        const ProbedKey& key = probe.keys[number];
        if (!key.delivers && !key.altGrLockKey)
            continue;
        bool placed = std::any_of(rows.begin(), rows.end(), [&](const std::vector<Cap>& row) {
            return std::any_of(row.begin(), row.end(),
                               [&](const Cap& cap) { return cap.key == number; });
        });
        if (!placed && (key.vk != 0 || key.altGrLockKey))
            others.push_back({static_cast<std::uint8_t>(number), 4});
    }
    for (std::size_t i = 0; i < others.size(); i += kWidthUnits)
        rows.emplace_back(
            others.begin() + static_cast<std::ptrdiff_t>(i),
            others.begin() + static_cast<std::ptrdiff_t>(std::min(i + kWidthUnits, others.size())));

    int width = 2 * kMargin + kWidthUnits * kUnit;
    int keysBottom = kTop + static_cast<int>(rows.size()) * kUnit;
    std::vector<std::string> notes = SpentDeadKeyNotes(probe);
    int height = keysBottom + 8 +
                 std::max(kUnit, (4 + static_cast<int>(notes.size())) * kNoteLine) + kMargin;
    std::string svg = Format(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" "
        "viewBox=\"0 0 %d %d\">\n",
        width, height, width, height);
    svg += "<style>" + std::string(kStyle) + "</style>\n";
    svg += Format("<rect width=\"%d\" height=\"%d\" fill=\"#ffffff\"/>\n", width, height);
    svg += Text("title", kMargin, 32, probe.title) + "\n";
    svg += Text("subtitle", kMargin, 50,
                "Drawn by kbdsim chart from what the driver library answers. Hover a key for "
                "its virtual key and code points.") +
           "\n";

    for (std::size_t row = 0; row < rows.size(); ++row) {
        int quarters = 0;
        for (const Cap& cap : rows[row]) {
            const ProbedKey* key = cap.key != 0 ? &probe.keys[cap.key] : nullptr;
            if (key != nullptr && (key->vk != 0 || key->altGrLockKey))
                svg +=
                    DrawKey(cap.key, *key, CapBox(static_cast<int>(row), quarters, cap.quarters)) +
                    "\n";
            quarters += cap.quarters;
        }
    }
    svg += Key(keysBottom + 8, notes) + "\n";
    return svg + "</svg>\n";
}

}  // namespace kbdsim