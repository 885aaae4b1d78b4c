#include "device/tests/dll_cases/report.h"

#include "device/tests/dll_cases/output.h"

namespace dll_cases {
namespace {

void Print(const pe::Text& line)
{
    WriteOut(line.str(), line.size());
    WriteOut("\n", 1);
}

}  // namespace

void Report::Begin(const char* dll, const char* what)
{
    name_.Clear();
    name_.Add(dll).Add(": ").Add(what);
    fault_.Clear();
    failed_ = false;
}

void Report::Expect(bool ok, const char* what)
{
    if (ok)
        return;
    if (failed_)
        fault_.Add("; ");
    fault_.Add(what);
    failed_ = true;
}

void Report::ExpectEqual(std::uint32_t got, std::uint32_t expected, const char* what)
{
    if (got == expected)
        return;
    if (failed_)
        fault_.Add("; ");
    fault_.Add(what).Add(" is ").AddHex(got).Add(", not ").AddHex(expected);
    failed_ = true;
}

void Report::ExpectText(const pe::Text& got, const char* expected)
{
    if (got == expected)
        return;
    if (failed_)
        fault_.Add("; ");
    fault_.Add("\"").Add(got.str()).Add("\", not \"").Add(expected).Add("\"");
    failed_ = true;
}

void Report::End()
{
    pe::Text line;
    line.Add(failed_ ? "FAILED " : "ok ").Add(name_.str());
    if (failed_)
        line.Add(": ").Add(fault_.str());
    Print(line);
    if (failed_)
        ++failed_count_;
    else
        ++passed_;
}

int Report::Finish()
{
    pe::Text line;
    line.AddDecimal(passed_).Add(" passed, ").AddDecimal(failed_count_).Add(" failed");
    Print(line);
    return failed_count_ == 0 ? 0 : 1;
}

}  // namespace dll_cases
