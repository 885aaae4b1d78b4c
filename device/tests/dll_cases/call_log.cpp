#include "device/tests/dll_cases/call_log.h"

namespace dll_cases {

pe::Text& CallLog::Add()
{
    if (count_ < kCapacity)
        ++count_;
    pe::Text& line = lines_[count_ - 1];
    line.Clear();
    return line;
}

CallLog& Calls()
{
    static constinit CallLog log;
    return log;
}

}  // namespace dll_cases
