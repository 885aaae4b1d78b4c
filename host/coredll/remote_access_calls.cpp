// The enumeration of active remote-access connections (ordinal 353), over the
// platform function of the emulation (host/platform_services.cpp), which
// keeps their count: the records are the system's RASCONN of the handheld,
// 52 bytes each, with a handle and an entry name of this emulation's.

#include <cstring>
#include <string>

#include "host/coredll/calls.h"
#include "host/coredll/refusals.h"
#include "platform/platform.h"

namespace coredll::system {
namespace {

// A connection's handle (HRASCONN) as the records give it.
constexpr Word kFirstConnectionHandle = 0x4A5C0001;

void FillRecord(std::uint8_t* record, Word index)
{
    Word size = kRasConnectionSize;
    Word handle = kFirstConnectionHandle + index;
    std::memcpy(record, &size, 4);
    std::memcpy(record + 4, &handle, 4);
    std::string name = "Connection " + std::to_string(index + 1);
    WideChar entry[kRasEntryNameCharacters] = {};
    for (std::size_t i = 0; i < name.size() && i + 1 < kRasEntryNameCharacters; ++i)
        entry[i] = static_cast<WideChar>(name[i]);
    std::memcpy(record + 8, entry, sizeof entry);
}

}  // namespace

// The caller sets the first record's size word to 52, the handheld's RASCONN.
// The system answers "buffer too small" to a buffer that cannot hold every
// connection; the emulation behind this call counts connections without that
// limit, so that case is refused rather than answered otherwise than either.
Word CORE_SYSTEM_API RasEnumConnections(void* connections, Word* size, Word* count)
{
    if (size == nullptr || count == nullptr)
        Refuse("RasEnumConnections", "no place for the buffer's size or the count");
    if (connections == nullptr)
        Refuse("RasEnumConnections", "no buffer: asking for the size needed is not emulated");
    Word recordSize = 0;
    std::memcpy(&recordSize, connections, 4);
    if (recordSize != kRasConnectionSize || *size < kRasConnectionSize)
        Refuse("RasEnumConnections", "the first record's size word is " +
                                         std::to_string(recordSize) + " and the buffer " +
                                         std::to_string(*size) +
                                         " bytes; the handheld's RASCONN "
                                         "is " +
                                         std::to_string(kRasConnectionSize) +
                                         " bytes, and the buffer holds one "
                                         "at least");
    Word room = *size;
    Word status = platform::EnumerateRemoteAccessConnections(connections, size, count);
    if (status != 0)
        return status;
    if (static_cast<std::uint64_t>(*count) * kRasConnectionSize > room)
        Refuse("RasEnumConnections", std::to_string(*count) +
                                         " connections do not fit a buffer of " +
                                         std::to_string(room) +
                                         " bytes, where the system answers "
                                         "ERROR_BUFFER_TOO_SMALL");
    auto* records = static_cast<std::uint8_t*>(connections);
    for (Word i = 0; i < *count; ++i)
        FillRecord(records + std::size_t{i} * kRasConnectionSize, i);
    return status;
}

}  // namespace coredll::system
