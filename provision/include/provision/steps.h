// Running a command on one reader: open it, run the command's job step by
// step, and give the outcome for people, for scripts (JSON) and as an exit
// status. Each command's job is in its own file under commands/.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "provision/problem.h"
#include "provision/frame_log.h"
#include "reader/reader.h"
#include "provision/reader_list.h"

namespace provision {

struct ReaderOutcome {
    Failure failure;
    nlohmann::json result;  // what --json prints on success
    std::string text;       // what people read on success, lines ending in '\n'
};

// Told the name of each step before it runs ("setting the mode"), from the
// reader's own thread; may be empty.
using StepNotice = std::function<void(const std::string& step)>;

// The steps of a command on one open reader: each is named to the caller (a
// progress display) before it runs, and the core's answer becomes a Failure
// that says what was being done.
class Steps {
public:
    Steps(reader::Reader& reader, const StepNotice& notice) : reader_(reader), notice_(notice) {}

    reader::Reader& reader() { return reader_; }
    const std::string& node() const { return reader_.info().node; }

    // Runs a getter of the reader and takes its value.
    template <typename T, typename Getter, typename... Args>
    Failure read(const std::string& what, T& into, Getter getter, Args&&... args)
    {
        announce(what);
        auto result = std::invoke(getter, reader_, std::forward<Args>(args)...);
        if (!result) return failureOf(result.error(), node(), what);
        into = std::move(result.value());
        return {};
    }

    // Runs a setter of the reader.
    template <typename Setter, typename... Args>
    Failure write(const std::string& what, Setter setter, Args&&... args)
    {
        announce(what);
        const reader::Status status = std::invoke(setter, reader_, std::forward<Args>(args)...);
        return status ? failureOf(*status, node(), what) : Failure{};
    }

    void announce(const std::string& what)
    {
        if (notice_) notice_(what);
    }

private:
    reader::Reader& reader_;
    const StepNotice& notice_;
};

// What a command does on one open reader.
using ReaderJob = std::function<ReaderOutcome(Steps& steps)>;

// Opens a reader of a listing into `opened`: NoAccess when the listing says
// it cannot be opened, else the core's failure to open it, in the program's
// words. The observer, when given, sees its transfers.
Failure openListedReader(reader::platform::HidPlatform& hid, const ReaderInfo& info, reader::Observer* observer,
                         std::optional<reader::Reader>& opened);

// Opens the listed reader and runs the job on it; log may be null. A job
// that is empty only opens the reader.
ReaderOutcome runOn(reader::platform::HidPlatform& hid, const ReaderInfo& reader, const ReaderJob& job,
                    FrameLog* log, const StepNotice& notice = {});

}  // namespace provision
