/*
 * Turns a list's format names into codes and back by looking them up in that list's table, and
 * gives the option that sets each list.
 */
#include "provision/format_names.h"

#include <charconv>

namespace provision {

namespace {

constexpr FormatListInfo kId{"--id-formats", "id_formats"};
constexpr FormatListInfo kIc{"--ic-formats", "ic_formats"};
constexpr FormatListInfo kIc7{"--ic7-formats", "ic7_formats"};

}  // namespace

const FormatListInfo& info(FormatList list)
{
    switch (list) {
    case FormatList::Id: return kId;
    case FormatList::Ic: return kIc;
    case FormatList::Ic7: return kIc7;
    }
    return kId;
}

int formatCode(FormatList list, std::string_view nameOrNumber)
{
    const reader::FormatTable& table = reader::formats::table(list);
    // Names go first: a text that is both a name and a number takes the name's code.
    if (const auto code = table.codeOf(nameOrNumber)) return *code;
    int number = 0;
    const char* last = nameOrNumber.data() + nameOrNumber.size();
    // The number must use up the whole text, so "12x" gives -1; a caller must test for that before
    // narrowing to a byte, where -1 becomes 255.
    if (!nameOrNumber.empty() && std::from_chars(nameOrNumber.data(), last, number).ptr == last &&
        number >= kLowestNumber && number <= table.maxCode)
        return number;
    return -1;
}

std::string formatName(FormatList list, uint8_t code)
{
    const auto name = reader::formats::table(list).nameOf(code);
    return name ? std::string(*name) : std::to_string(code);
}

std::vector<std::string> formatNames(FormatList list)
{
    std::vector<std::string> names;
    for (const reader::Format& format : reader::formats::table(list).formats)
        names.emplace_back(format.name);
    return names;
}

std::string listHolding(FormatList except, std::string_view name)
{
    // The first other list that knows the name wins; an empty result means none does.
    for (FormatList other : reader::formats::kLists)
        if (other != except && reader::formats::table(other).codeOf(name)) return info(other).option;
    return {};
}

}  // namespace provision
