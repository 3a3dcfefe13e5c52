// The library's trace: the core's search and transfer events rendered as
// the exact CRLF lines, GBK words included, that technicians know.
#pragma once

#include "observer.h"
#include "trace.h"

namespace reader {

class PellixTraceRenderer final : public Observer {
public:
    explicit PellixTraceRenderer(TraceSink* sink) : trace_(sink) {}
    void search(const SearchEvent& event) override;
    void transfer(const TransferEvent& event) override;

private:
    Trace trace_;
};

}  // namespace reader
