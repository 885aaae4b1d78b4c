// Which driver library a command works on: a layout built with kbdsim, or a
// library given by its path.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kbdsim/handheld/driver_library.h"

namespace kbdsim {

// A character the layout gives for a virtual key pressed alone: two of
// them tell the layouts apart, without a dead key or the letter switch.
struct LayoutMark {
    std::uint32_t vk;
    char32_t character;
};

// What each --layout name loads and sets, how the help and a chart's title
// name it, and how its driver is recognised. Every list of the layouts
// kbdsim prints is made from these rows.
struct LayoutRow {
    const char* name;                           // as --layout names it
    const char* library;                        // the built library: libkbd<library>.so
    const char* title;                          // a chart's title, after the library's name
    std::optional<std::uint32_t> letterSwitch;  // "NRDkbswitch" before the start, if any
    const char* letters;                        // the letters that set it apart, for the help
    LayoutMark marks[2];                        // VK_OEM_5 and VK_OEM_6 pressed alone
};

// The layouts built with kbdsim; the first is the default. nordic-dk is the
// Nordic library with its letter switch on: the Danish and Norwegian letters
// æ and ø in place of the Swedish and Finnish ä and ö.
// clang-format off
inline constexpr LayoutRow kLayoutRows[] = {
    {"nordic",    "nordic", "the Nordic layout",                                       std::nullopt, "Swedish and Finnish letters",      {{0xDC, U'§'}, {0xDD, U'å'}}},
    {"nordic-dk", "nordic", "the Nordic layout with the Danish and Norwegian letters", 1,            "the Danish and Norwegian æ and ø", {{0xDC, U'§'}, {0xDD, U'å'}}},
    {"brazil",    "brazil", "the Brazilian Portuguese layout",                         std::nullopt, "",                                 {{0xDC, U']'}, {0xDD, U'['}}},
    {"latam",     "latam",  "the Latin American Spanish layout",                       std::nullopt, "",                                 {{0xDC, U'|'}, {0xDD, U'¿'}}},
};
// clang-format on

struct LibraryChoice {
    std::string layout = kLayoutRows[0].name;  // the name of one of kLayoutRows
    std::string driver;                        // a library's path, which wins over the layout
    // --layout was given. Beside a driver it names the layout the driver was
    // built for: kbdsim then sets the handheld up, names keys and titles
    // charts as for that layout, and refuses a driver that answers otherwise.
    bool layoutNamed = false;
};

// The layouts' names, in the rows' order.
std::vector<std::string_view> LayoutNames();

// The layouts as a sentence names them: "nordic, nordic-dk, brazil or latam".
std::string LayoutChoices();

// The layouts as a usage line names them: "nordic|nordic-dk|brazil|latam".
std::string LayoutUsage();

// What --layout does, in the help of every command that has it: the
// layouts, the default marked, and the title of one that sets the letter
// switch.
std::string LayoutOptionHelp();

// The help's paragraph on the layouts: each one, with the letters that set
// it apart and its letter switch.
std::string LayoutsHelp();

// Sets up the simulated handheld as the layout needs it before the driver
// starts: the registry's letter switch for nordic-dk. Call it before the
// layout is probed or a scenario runs.
void PrepareHandheldFor(const LibraryChoice& choice);

// The library's path; ends kbdsim (exit 1) when the layout's is not found.
std::string LibraryPath(const LibraryChoice& choice);

// The library loaded; ends kbdsim (exit 1) when it cannot be.
DriverLibrary Load(const std::string& path);
// The same, and ends kbdsim (exit 1) when a layout named beside a driver is
// not the one the driver answers as.
DriverLibrary Load(const LibraryChoice& choice, const std::string& path);
// The same, then the handheld set up for the layout (PrepareHandheldFor).
// Both come before anything starts: a layout's probe is a copy of this
// process and takes the handheld as it is then.
DriverLibrary LoadPrepared(const LibraryChoice& choice, const std::string& path);

// The layout as messages name it: "nordic", or the library's file when a
// driver is given without a layout.
std::string LayoutName(const LibraryChoice& choice, const std::string& path);

// The layout as a chart's title names it: "kbdnordic: the Nordic layout", or
// the library's file.
std::string LayoutTitle(const LibraryChoice& choice, const std::string& path);

}  // namespace kbdsim
