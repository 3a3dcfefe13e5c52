#include "row_export.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <string_view>
#include <utility>

namespace ledger {

namespace {

std::string numberText(const std::optional<int64_t>& number) { return number ? std::to_string(*number) : ""; }

// The columns of an export, in order; CSV and JSON share the names.
const std::vector<std::pair<const char*, std::function<nlohmann::json(const Row&)>>>& columns()
{
    using nlohmann::json;
    const auto optionalNumber = [](const std::optional<int64_t>& number) { return number ? json(*number) : json(); };
    const auto optionalText = [](const std::string& text) { return text.empty() ? json() : json(text); };
    static const std::vector<std::pair<const char*, std::function<json(const Row&)>>> kColumns = {
        {"id", [](const Row& row) { return json(row.id); }},
        {"station", [](const Row& row) { return json(row.station); }},
        {"started_at", [](const Row& row) { return json(row.startedAt); }},
        {"finished_at", [=](const Row& row) { return optionalText(row.finishedAt); }},
        {"serial", [](const Row& row) { return json(row.attempt.serial); }},
        {"usb_path", [](const Row& row) { return json(row.attempt.usbPath); }},
        {"firmware", [=](const Row& row) { return optionalText(row.completion.firmware); }},
        {"profile", [](const Row& row) { return json(row.attempt.profileName); }},
        {"profile_sha256", [](const Row& row) { return json(row.attempt.profileSha256); }},
        {"outcome", [](const Row& row) { return json(nameOf(row.completion.outcome)); }},
        {"settings", [=](const Row& row) { return optionalText(row.completion.settings); }},
        {"error", [=](const Row& row) { return optionalText(row.completion.error); }},
        {"exit_status", [](const Row& row) { return json(row.completion.exitStatus); }},
        {"duration_ms", [=](const Row& row) { return optionalNumber(row.durationMs); }},
        {"asset_number", [=](const Row& row) { return optionalNumber(row.assetNumber); }},
    };
    return kColumns;
}

// A field quoted when it holds a comma, a quote or a line end; quotes doubled.
std::string csvField(const std::string& text)
{
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

// The first characters on which a spreadsheet takes a cell as a formula.
constexpr std::string_view kFormulaStarts = "=+-@\t\r";

// A text column's value; one a spreadsheet would run as a formula (a
// serial is whatever the reader's USB descriptor says) gets a leading
// apostrophe, which spreadsheets take as "this is text". Numbers stay.
std::string csvText(const nlohmann::json& value)
{
    if (value.is_null()) return "";
    if (!value.is_string()) return value.dump();
    const std::string text = value.get<std::string>();
    if (!text.empty() && kFormulaStarts.find(text.front()) != std::string_view::npos) return "'" + text;
    return text;
}

}  // namespace

std::string csvOf(const std::vector<Row>& rows)
{
    std::string text;
    for (const auto& [name, value] : columns()) text += (text.empty() ? "" : ",") + std::string(name);
    text += "\r\n";
    for (const Row& row : rows) {
        std::string line;
        bool first = true;
        for (const auto& [name, value] : columns()) {
            line += (first ? "" : ",") + csvField(csvText(value(row)));
            first = false;
        }
        text += line + "\r\n";
    }
    return text;
}

std::string jsonOf(const std::vector<Row>& rows)
{
    nlohmann::json list = nlohmann::json::array();
    for (const Row& row : rows) {
        nlohmann::json object = nlohmann::json::object();
        for (const auto& [name, value] : columns()) object[name] = value(row);
        // The settings are JSON themselves: kept as an object, not a string.
        if (!row.completion.settings.empty()) {
            auto parsed = nlohmann::json::parse(row.completion.settings, nullptr, false);
            if (!parsed.is_discarded()) object["settings"] = parsed;
        }
        list.push_back(object);
    }
    return list.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

std::string lineOf(const Row& row)
{
    std::string line = row.startedAt + "  " + row.station + "  serial " +
                       (row.attempt.serial.empty() ? "-" : row.attempt.serial) + "  " + row.attempt.profileName +
                       "  " + nameOf(row.completion.outcome);
    if (row.assetNumber) line += "  asset " + numberText(row.assetNumber);
    if (!row.completion.error.empty()) line += ": " + row.completion.error;
    return line;
}

}  // namespace ledger
