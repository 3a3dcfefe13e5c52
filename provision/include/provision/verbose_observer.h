// -v: the core's events for one reader (or the search) as lines of the
// frame log: frames in hex, the search's decisions in words.
#pragma once

#include <string>

#include "provision/frame_log.h"
#include "reader/observer.h"

namespace provision {

class VerboseObserver final : public reader::Observer {
public:
    // name: what each line starts with, the reader's node or "search".
    VerboseObserver(FrameLog& log, std::string name) : log_(log), name_(std::move(name)) {}

    void search(const reader::SearchEvent& event) override;
    void transfer(const reader::TransferEvent& event) override;

private:
    FrameLog& log_;
    std::string name_;
};

}  // namespace provision
