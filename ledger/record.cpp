/*
 * Turns an outcome into the word a row holds and back, both by scanning one table, so the two
 * directions cannot disagree.
 */
#include "record.h"

#include <array>
#include <utility>

namespace ledger {

namespace {

constexpr std::array<std::pair<Outcome, const char*>, 5> kOutcomeNames{{
    {Outcome::Started, "started"},
    {Outcome::Configured, "configured"},
    {Outcome::Failed, "failed"},
    {Outcome::AlreadyProvisioned, "already provisioned"},
    {Outcome::Interrupted, "interrupted"},
}};

}  // namespace

const char* nameOf(Outcome outcome)
{
    for (const auto& [value, name] : kOutcomeNames)
        if (value == outcome) return name;
    return "";
}

// The match is exact; a word outside the table gives nullopt, and the caller picks the fallback.
std::optional<Outcome> outcomeNamed(std::string_view name)
{
    for (const auto& [value, word] : kOutcomeNames)
        if (name == word) return value;
    return std::nullopt;
}

}  // namespace ledger
