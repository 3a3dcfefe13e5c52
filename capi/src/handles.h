// What the C API's opaque handles hold: a context is a platform, its last
// failure's message, its callbacks and its hotplug watch; a reader is an
// open reader of the core with the observer that feeds the log callback.
#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <streambuf>
#include <string>

#include "corvane/corvane.h"
#include "provision/frame_log.h"
#include "provision/problem.h"
#include "provision/steps.h"
#include "provision/verbose_observer.h"
#include "reader/host.h"
#include "reader/reader.h"

namespace corvane {

// Lines written into it go to the context's log callback, one whole line
// a call, without its line end; nowhere when none is set.
class LogLines final : public std::streambuf {
public:
    corvane_log_fn fn = nullptr;
    void* user = nullptr;

protected:
    int overflow(int c) override;

private:
    std::string line_;
};

}  // namespace corvane

struct corvane_context {
    reader::PlatformHandle hid;
    std::string error;  // the last failure's message, "" after a call that succeeded
    corvane::LogLines logLines;
    std::ostream log{&logLines};
    provision::FrameLog frameLog{log};
    std::unique_ptr<reader::platform::HotplugWatch> hotplug;
    corvane_hotplug_fn hotplugFn = nullptr;
    void* hotplugUser = nullptr;

    // The frame log while a log callback is set: what corvanectl -v writes.
    provision::FrameLog* frames() { return logLines.fn ? &frameLog : nullptr; }
};

namespace corvane {

// The reader's events as -v lines, while the context has a log callback.
class CallbackObserver final : public reader::Observer {
public:
    CallbackObserver(corvane_context& context, const std::string& node) : context_(context), lines_(context.frameLog, node) {}
    void search(const reader::SearchEvent& event) override
    {
        if (context_.logLines.fn) lines_.search(event);
    }
    void transfer(const reader::TransferEvent& event) override
    {
        if (context_.logLines.fn) lines_.transfer(event);
    }

private:
    corvane_context& context_;
    provision::VerboseObserver lines_;
};

}  // namespace corvane

struct corvane_reader {
    corvane_reader(corvane_context& owner, const reader::ReaderInfo& info) : context(owner), observer(owner, info.node) {}

    corvane_context& context;
    corvane::CallbackObserver observer;  // before the reader: it outlives the reader's use of it
    std::optional<reader::Reader> reader;
    std::atomic<bool> interrupt{false};
    provision::StepNotice notice;  // none: the steps are not shown
};
