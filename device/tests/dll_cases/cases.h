// The cases a driver DLL must pass once loaded: its exports called as the
// windowing subsystem calls them, over the stand-ins of the core library.
// The same table runs in every build of the test program: for ARM under
// qemu-arm with the C library, for a true ARMv4 core without it, and for
// the x86 stand-in's DLLs.
//
//     dll_cases LAYOUT DLL BASE      nordic build/bin/kbdnordic.dll 0x20000000
#pragma once

namespace dll_cases {

class Report;

// The program: loads the DLL at BASE, runs the layout's cases (after the
// build's own, when it has some), prints one line per case and the closing
// count; the exit status.
int Main(int argc, char** argv, void (*ownCases)(Report&) = nullptr);

}  // namespace dll_cases
