#include "format_names.h"

#include <charconv>

#include "format_tables.h"

namespace corvanectl {

namespace {

// The set commands' limits: how many codes and the highest code.
constexpr FormatListInfo kId{"--id-formats", "id_formats", 9, 9};
constexpr FormatListInfo kIc{"--ic-formats", "ic_formats", 7, 7};
constexpr FormatListInfo kIc7{"--ic7-formats", "ic7_formats", 4, 4};

const corvane::CodeTable& table(FormatList list)
{
    static const corvane::CodeTable id = corvane::makeIDFormatTable();
    static const corvane::CodeTable ic = corvane::makeIC4UIDFormatTable();
    static const corvane::CodeTable ic7 = corvane::makeIC7UIDFormatTable();
    switch (list) {
    case FormatList::Id: return id;
    case FormatList::Ic: return ic;
    case FormatList::Ic7: return ic7;
    }
    return id;
}

struct Entry {
    std::string name;
    int code;
};

std::vector<Entry> entries(FormatList list)
{
    std::vector<Entry> result;
    for (const std::string& entry : table(list).entries()) {
        const auto equals = entry.find('=');
        if (equals == std::string::npos) continue;
        int value = 0;
        const char* first = entry.data() + equals + 1;
        const char* last = entry.data() + entry.size();
        if (std::from_chars(first, last, value).ptr != last) continue;
        result.push_back({entry.substr(0, equals), value});
    }
    return result;
}

}  // namespace

const FormatListInfo& info(FormatList list)
{
    switch (list) {
    case FormatList::Id: return kId;
    case FormatList::Ic: return kIc;
    case FormatList::Ic7: return kIc7;
    }
    // For a value outside the enum, so that a valid reference is still returned.
    return kId;
}

int formatCode(FormatList list, std::string_view nameOrNumber)
{
    for (const Entry& entry : entries(list))
        if (corvane::equalsIgnoringCase(entry.name, nameOrNumber)) return entry.code;
    int number = 0;
    const char* last = nameOrNumber.data() + nameOrNumber.size();
    if (!nameOrNumber.empty() && std::from_chars(nameOrNumber.data(), last, number).ptr == last &&
        number >= 1 && number <= info(list).maxCode)
        return number;
    return -1;
}

std::string formatName(FormatList list, uint8_t code)
{
    for (const Entry& entry : entries(list))
        if (entry.code == code) return entry.name;
    return std::to_string(code);
}

std::vector<std::string> formatNames(FormatList list)
{
    std::vector<std::string> names;
    for (const Entry& entry : entries(list)) names.push_back(entry.name);
    return names;
}

std::string listHolding(FormatList except, std::string_view name)
{
    for (FormatList other : {FormatList::Id, FormatList::Ic, FormatList::Ic7}) {
        if (other == except) continue;
        for (const Entry& entry : entries(other))
            if (corvane::equalsIgnoringCase(entry.name, name)) return info(other).option;
    }
    return {};
}

}  // namespace corvanectl
