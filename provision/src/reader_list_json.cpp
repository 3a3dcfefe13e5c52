/*
 * Turns a list of readers into a JSON array of objects, keeping the order given.
 */
#include "provision/reader_list_json.h"

#include <cstring>

namespace provision {

nlohmann::json readerListJson(const std::vector<ReaderInfo>& readers)
{
    nlohmann::json list = nlohmann::json::array();
    for (const ReaderInfo& reader : readers) {
        // A reader without a serial gets null here, so the key is still present and differs from
        // an empty serial.
        nlohmann::json entry = {{"position", reader.position},
                                {"path", reader.node},
                                {"syspath", reader.path},
                                {"serial", reader.serial ? nlohmann::json(*reader.serial) : nlohmann::json()},
                                {"usb_path", reader.usbPath},
                                {"release", reader.bcdDevice},
                                {"accessible", reader.accessible}};
        // The key appears just for readers that are not accessible; its text comes from the error
        // number kept in whyNot.
        if (!reader.accessible) entry["error"] = std::strerror(openErrorOf(reader));
        list.push_back(entry);
    }
    return list;
}

}  // namespace provision
