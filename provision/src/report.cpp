/*
 * Words a reader and the outcome of its job for people and for JSON output. Serials pass through
 * printable in the text forms, while the JSON keeps them as read and leaves the escaping to the
 * serialiser.
 */
#include "provision/report.h"

#include <cstdio>

#include "provision/access_advice.h"
#include "provision/text.h"

namespace provision {

std::string readerName(const ReaderInfo& reader)
{
    return reader.serial ? reader.node + " (serial " + printable(*reader.serial) + ")" : reader.node;
}

std::string listLine(const ReaderInfo& reader)
{
    char release[8];
    // The high byte is the major part and the low byte two hex digits: 0x0205 prints as 2.05.
    std::snprintf(release, sizeof release, "%x.%02x", reader.bcdDevice >> 8, reader.bcdDevice & 0xFF);
    std::string line = std::to_string(reader.position) + "  " + reader.node + "  serial " +
                       printable(reader.serial.value_or("-")) + "  release " + release + "  usb " +
                       (reader.usbPath.empty() ? "-" : reader.usbPath) + "  ";
    return line + (reader.accessible ? "accessible" : notAccessible(reader));
}

nlohmann::json outcomeJson(const ReaderInfo& reader, const ReaderOutcome& outcome)
{
    nlohmann::json json = {{"path", reader.node},
                           {"serial", reader.serial ? nlohmann::json(*reader.serial) : nlohmann::json()},
                           {"ok", !outcome.failure},
                           {"exit_status", statusNumber(outcome.failure.problem)}};
    // Error and result exclude each other: whatever result a failed job had gathered is dropped
    // here.
    if (outcome.failure)
        json["error"] = outcome.failure.message;
    else
        json["result"] = outcome.result;
    return json;
}

}  // namespace provision
