// The output formats of the reader: the format boxes of the window's three
// groups and the name=code tables that give each format its code.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

enum class FormatGroup { ID, IC4UID, IC7UID };

struct FormatBox {
    const char* componentName;
    const char* caption;
    FormatGroup group;
    bool shown;
};

// Every format box, in the order the window creates them.
const std::vector<FormatBox>& formatBoxes();

// A failed conversion of a table's code text, with the message of the
// application's error report.
class ConversionError : public std::runtime_error {
public:
    explicit ConversionError(const std::string& value)
        : std::runtime_error("'" + value + "' is not a valid integer value")
    {
    }
};

// A list of "name=code" entries, looked up by name without regard to case.
class CodeTable {
public:
    explicit CodeTable(std::vector<std::string> entries) : entries_(std::move(entries)) {}

    // The code text of the first entry with that name; empty when none.
    std::string valueOf(std::string_view name) const;
    bool contains(std::string_view name) const;
    // The code as one byte; throws ConversionError for a name without a
    // code (the empty value) or a code text that is no decimal number.
    uint8_t codeOf(std::string_view name) const;
    const std::vector<std::string>& entries() const { return entries_; }

private:
    std::optional<std::string> find(std::string_view name) const;
    std::vector<std::string> entries_;
};

CodeTable makeIC4UIDFormatTable();
CodeTable makeIDFormatTable();
CodeTable makeIC7UIDFormatTable();

// The names the window gives ID codes 1 to 8; nullopt for any other code.
std::optional<std::string> lfFormatName(uint8_t code);

bool equalsIgnoringCase(std::string_view a, std::string_view b);

}  // namespace corvane
