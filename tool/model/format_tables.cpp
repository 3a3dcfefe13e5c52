/*
 * Lists the format boxes with their component names and turns format names into codes through
 * tables of "name=code" text. Lookups by name rest on one private search; codeOf then converts the
 * text it finds to a byte. Each table numbers its formats on its own, so a code has meaning only
 * with its list: 1 is MFD, A or 14H_Forward.
 */
#include "format_tables.h"

#include <cctype>
#include <charconv>

namespace corvane {

const std::vector<FormatBox>& formatBoxes()
{
    static const std::vector<FormatBox> boxes{
        {"chb_A", "A", FormatGroup::ID, true},
        {"chb_R", "R", FormatGroup::ID, true},
        {"chb_S", "S", FormatGroup::ID, true},
        {"chb_Ax", "Ax", FormatGroup::ID, true},
        {"chb_B13", "B13", FormatGroup::ID, true},
        {"chb_B8", "B8", FormatGroup::ID, true},
        {"chb_V", "V", FormatGroup::ID, true},
        {"chb_10H", "10H", FormatGroup::ID, true},
        {"chb_R10", "R(10)", FormatGroup::ID, false},
        {"chb_MFD", "MFD", FormatGroup::IC4UID, true},
        {"chb_MFR9", "MFR", FormatGroup::IC4UID, true},
        {"chb_MFV", "MFV", FormatGroup::IC4UID, true},
        {"chb_MFD9", "MFD9", FormatGroup::IC4UID, true},
        {"chb_8H_Forward", "8H_Forward", FormatGroup::IC4UID, true},
        {"chb_8H_Reverse", "8H_Reverse", FormatGroup::IC4UID, true},
        {"chb_MFL", "MFL", FormatGroup::IC4UID, true},
        {"cb_14H_Forward", "14H_Forward", FormatGroup::IC7UID, true},
        {"cb_14H17D_Forward", "14H17D_Forward", FormatGroup::IC7UID, true},
        {"cb_14H_Reverse", "14H_Reverse", FormatGroup::IC7UID, true},
        {"cb_14H17D_Reverse", "14H17D_Reverse", FormatGroup::IC7UID, true},
    };
    return boxes;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    // Equal lengths also keep b[i] in range in the loop below.
    if (a.size() != b.size()) return false;
    // std::tolower is undefined for negative values other than EOF, so each char goes through
    // unsigned char first.
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::optional<std::string> CodeTable::find(std::string_view name) const
{
    for (const std::string& entry : entries_) {
        const size_t equals = entry.find('=');
        // An entry without an equals sign has no name part and can never match.
        if (equals == std::string::npos) continue;
        if (equalsIgnoringCase(std::string_view(entry).substr(0, equals), name))
            return entry.substr(equals + 1);
    }
    return std::nullopt;
}

std::string CodeTable::valueOf(std::string_view name) const
{
    // A missing name and an entry with nothing after its equals sign both come out empty here;
    // contains() tells them apart.
    return find(name).value_or(std::string());
}

bool CodeTable::contains(std::string_view name) const
{
    return find(name).has_value();
}

uint8_t CodeTable::codeOf(std::string_view name) const
{
    const std::string text = valueOf(name);
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops quietly at the first character it cannot use, so the end is checked too:
    // "12x" would otherwise pass as 12.
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        throw ConversionError(text);
    // The cast keeps the low eight bits; the codes in the tables below run from 1 to 8 and pass
    // unchanged.
    return uint8_t(value);  // used as one unsigned byte
}

CodeTable makeIC4UIDFormatTable()
{
    return CodeTable({"MFD=1", "MFR=2", "MFV=3", "8H_Forward=4", "8H_Reverse=5", "MFD9=6",
                      "MFL=7"});
}

CodeTable makeIDFormatTable()
{
    return CodeTable({"A=1", "R=2", "V=3", "Ax=4", "B13=5", "B8=6", "S=7", "10H=8"});
}

CodeTable makeIC7UIDFormatTable()
{
    return CodeTable({"14H_Forward=1", "14H_Reverse=2", "14H17D_Forward=3", "14H17D_Reverse=4"});
}

std::optional<std::string> lfFormatName(uint8_t code)
{
    static const char* const kNames[] = {
        "Setting LF Format A ",   "Setting LF Format R ",  "Setting LF Format V ",
        "Setting LF Format AX ",  "Setting LF Format B13 ", "Setting LF Format B8 ",
        "Setting LF Format S ",   "Setting LF Format 10H ",
    };
    // The range check must come before the indexing. The names stand in the order of the ID
    // table's codes, so code 3 reads kNames[2], which is V, and code 7 reads kNames[6], which is
    // S.
    if (code < 1 || code > 8) return std::nullopt;
    return kNames[code - 1];
}

}  // namespace corvane
