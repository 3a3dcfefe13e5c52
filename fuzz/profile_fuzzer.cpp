// Profiles (what `show --json` prints, what `apply` takes) against any text
// a file could hold.
//
// Input: the profile's text. A profile is refused with a reason, and then
// apply sends the reader nothing; or it is taken, and then the reader holds
// its settings after `apply -`, `show --json` prints them so that they read
// back as the same settings, and applying what show printed changes
// nothing. The settings written out as show writes them read back the same.
#include <string>

#include <nlohmann/json.hpp>

#include "fake_machine.h"
#include "exit_status.h"
#include "fuzz_check.h"
#include "provision/settings.h"

namespace {

using corvanectl::code;
using corvanectl::ExitStatus;

using corvanectl::FormatList;
using corvanectl::InputError;
using corvanectl::Settings;


// What the reader holds, as settings.
Settings held(const sim::ReaderSettings& on)
{
    Settings settings;
    settings.idFormats = on.idFormats;
    settings.icFormats = on.icFormats;
    settings.ic7Formats = on.ic7Formats;
    settings.prefix = on.enter != reader::prefix::kOff;
    settings.mode = on.mode;
    return settings;
}

// Every setting the change names has its value in `all`.
bool holds(const Settings& all, const Settings& change)
{
    for (FormatList list : reader::formats::kLists)
        if (change.formats(list) && change.formats(list) != all.formats(list)) return false;
    return (!change.prefix || change.prefix == all.prefix) && (!change.mode || change.mode == all.mode);
}

// Each list within its table's limits: codes up to the highest, none twice,
// one to the most the reader takes.
bool withinLimits(const Settings& settings)
{
    for (FormatList list : reader::formats::kLists) {
        const auto& codes = settings.formats(list);
        if (!codes) continue;
        const reader::FormatTable& table = reader::formats::table(list);
        if (codes->empty() || codes->size() > table.maxCount) return false;
        for (size_t i = 0; i < codes->size(); ++i) {
            if ((*codes)[i] > table.maxCode) return false;
            for (size_t j = 0; j < i; ++j)
                if ((*codes)[j] == (*codes)[i]) return false;
        }
    }
    return !settings.mode || reader::modes::wordOf(*settings.mode).has_value();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);

    std::optional<Settings> taken;
    try {
        taken = corvanectl::settingsFromProfile(text, "profile.json");
    } catch (const InputError& refusal) {
        FUZZ_CHECK(refusal.what()[0] != '\0');
    }

    fuzzing::FakeMachine machine;
    sim::VirtualReader& virtualReader = machine.plug("/dev/hidraw0", "/sys/fake/hidraw0", "SN1", true);
    const sim::ReaderSettings before = virtualReader.settings();
    const fuzzing::Ran applied = fuzzing::corvanectl(machine, {"apply", "-"}, text);

    if (!taken || taken->empty()) {
        // Refused before any reader is looked at.
        FUZZ_CHECK(applied.status == code(ExitStatus::BadInput));
        FUZZ_CHECK(applied.err.starts_with("corvanectl: "));
        FUZZ_CHECK(virtualReader.requests().empty());
        return 0;
    }
    FUZZ_CHECK(withinLimits(*taken));

    // Written out as show writes the settings, they read back the same.
    nlohmann::json written = corvanectl::toJson(*taken);
    written["version"] = "VR-1.0.0";
    FUZZ_CHECK(corvanectl::settingsFromProfile(written.dump(2), "written") == *taken);

    // The reader holds what the profile sets, and the rest as it was.
    FUZZ_CHECK(applied.status == code(ExitStatus::Success));
    const Settings after = held(virtualReader.settings());
    FUZZ_CHECK(holds(after, *taken));
    Settings unchanged = held(before);
    for (FormatList list : reader::formats::kLists)
        if (!taken->formats(list)) FUZZ_CHECK(after.formats(list) == unchanged.formats(list));
    if (!taken->prefix) FUZZ_CHECK(after.prefix == unchanged.prefix);
    if (!taken->mode) FUZZ_CHECK(after.mode == unchanged.mode);

    // show --json prints every setting the reader holds; as a profile it
    // reads back as exactly those.
    const fuzzing::Ran shown = fuzzing::corvanectl(machine, {"--json", "show"});
    FUZZ_CHECK(shown.status == code(ExitStatus::Success));
    const Settings printed = corvanectl::settingsFromProfile(shown.out, "show --json");
    FUZZ_CHECK(printed == after);

    // Applying what show printed leaves the reader as it is.
    const fuzzing::Ran again = fuzzing::corvanectl(machine, {"apply", "-"}, shown.out);
    FUZZ_CHECK(again.status == code(ExitStatus::Success));
    FUZZ_CHECK(held(virtualReader.settings()) == after);
    return 0;
}
