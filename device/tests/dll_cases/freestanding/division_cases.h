// The DLLs' own division helpers (device/arm/division.cpp), which this
// program links in place of the compiler's, checked on the ARMv4 core:
// quotients and remainders by sign, the widest values, and a zero divisor,
// which answers 0 without a signal.
#pragma once

#include "device/tests/dll_cases/report.h"

namespace dll_cases {

void DivisionCases(Report& report);

}  // namespace dll_cases
