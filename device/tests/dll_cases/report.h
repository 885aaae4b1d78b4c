// The cases' report: one line per case, "ok" or "FAILED" with what differed,
// and the closing line "N passed, M failed".
#pragma once

#include <cstdint>

#include "peloader/text.h"

namespace dll_cases {

class Report {
public:
    // Starts a case; Expect adds to what failed in it, End prints it.
    void Begin(const char* dll, const char* what);
    void Expect(bool ok, const char* what);
    void ExpectEqual(std::uint32_t got, std::uint32_t expected, const char* what);
    void ExpectText(const pe::Text& got, const char* expected);
    void End();

    // The closing line; the exit status (0 when nothing failed).
    int Finish();

private:
    pe::Text name_;
    pe::Text fault_;
    bool failed_ = false;
    int passed_ = 0;
    int failed_count_ = 0;
};

}  // namespace dll_cases
