// The functions the page calls: the window's selection and commands, and
// beyond the window the readers to choose from, what a reader holds, a
// profile applied, and the data block. Text comes back as JSON; a command
// that talks to the reader suspends until its transfers and waits are over
// (the page calls it asynchronously, one at a time).
#include <emscripten.h>

#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>

#include "core_libraries.h"
#include "options/hex_input.h"
#include "page_bridge.h"
#include "provision/apply.h"
#include "provision/format_names.h"
#include "provision/frame_log.h"
#include "provision/problem.h"
#include "provision/show.h"
#include "provision/steps.h"
#include "reader/chosen_reader.h"
#include "reader/reader.h"
#include "reader_commands.h"
#include "selection_model.h"

namespace corvane::web {
namespace {

using nlohmann::json;

struct Page {
    reader::PlatformHandle hid = reader::systemPlatform();
    reader::Result<std::unique_ptr<reader::platform::HotplugWatch>> watch = reader::watchReaders(*hid);
    CoreLibraries libraries{*hid};
    PageLog log;
    PagePrompt prompt;
    PageClock clock;
    ReaderCommands commands{libraries, log, prompt, clock};
    SelectionModel selection;
    std::string answer;  // the text last handed to the page, kept until the next call
};

Page& page()
{
    static Page instance;
    return instance;
}

const char* hand(const json& value)
{
    page().answer = value.dump();
    return page().answer.c_str();
}

const char* listName(reader::FormatList list)
{
    switch (list) {
    case reader::FormatList::Id: return "id";
    case reader::FormatList::Ic: return "ic";
    case reader::FormatList::Ic7: return "ic7";
    }
    return "";
}

json readerJson(const reader::ReaderInfo& info)
{
    return {{"position", info.position}, {"path", info.path}, {"accessible", info.accessible},
            {"why_not", info.whyNot ? info.whyNot->describe() : ""}};
}

json failureJson(const provision::Failure& failure)
{
    return {{"ok", false}, {"problem", provision::problemWord(failure.problem)}, {"message", failure.message}};
}

// Runs a job on the reader at a device path, as corvanectl runs one on a
// reader it chose.
json onReader(const std::string& path, const provision::ReaderJob& job)
{
    auto readers = reader::listReaders(*page().hid);
    if (!readers) return failureJson(provision::failureOf(readers.error(), path, "listing the readers"));
    for (const reader::ReaderInfo& info : *readers) {
        if (info.path != path) continue;
        const provision::ReaderOutcome outcome = provision::runOn(*page().hid, info, job, nullptr);
        if (outcome.failure) return failureJson(outcome.failure);
        return {{"ok", true}, {"result", outcome.result}, {"text", outcome.text}};
    }
    return failureJson({provision::Problem::NoReader, path + ": no such reader is attached"});
}

}  // namespace
}  // namespace corvane::web

using namespace corvane::web;

extern "C" {

// The window's format boxes in its order: caption, list, shown.
EMSCRIPTEN_KEEPALIVE const char* web_boxes()
{
    json boxes = json::array();
    for (size_t i = 0; i < page().selection.boxCount(); ++i) {
        const corvane::FormatBox& box = page().selection.box(i);
        boxes.push_back({{"caption", box.caption}, {"list", listName(box.list)}, {"shown", box.shown}});
    }
    return hand(boxes);
}

// The selection as the window shows it: the ticks, the list, the status.
EMSCRIPTEN_KEEPALIVE const char* web_selection()
{
    const corvane::SelectionModel& selection = page().selection;
    json ticks = json::array();
    for (size_t i = 0; i < selection.boxCount(); ++i) ticks.push_back(selection.isTicked(i));
    return hand({{"ticks", ticks}, {"list", selection.selection()}, {"status", selection.statusText()}});
}

EMSCRIPTEN_KEEPALIVE void web_tick(int box, int ticked)
{
    if (box >= 0 && size_t(box) < page().selection.boxCount()) page().selection.setTicked(size_t(box), ticked != 0);
}

EMSCRIPTEN_KEEPALIVE void web_clear()
{
    page().selection.clear();
}

EMSCRIPTEN_KEEPALIVE void web_double_click(int row)
{
    page().selection.doubleClick(row);
}

// The reader the window's commands open: a device path, or empty for the
// first, as the window's reader choice sets it.
EMSCRIPTEN_KEEPALIVE void web_choose(const char* path)
{
    if (*path)
        setenv(reader::kChosenReaderVariable, path, 1);
    else
        unsetenv(reader::kChosenReaderVariable);
}

EMSCRIPTEN_KEEPALIVE void web_set_id_ic()
{
    page().commands.setIdAndIcFormats(page().selection);
}

EMSCRIPTEN_KEEPALIVE void web_set_ic7()
{
    page().commands.setIc7Formats(page().selection);
}

// 1 LF, 2 HF, 3 both; 0 when no mode button is chosen.
EMSCRIPTEN_KEEPALIVE void web_set_mode(int mode)
{
    if (mode < 1 || mode > 3) return page().commands.setMode(std::nullopt);
    page().commands.setMode(reader::Mode(mode));
}

EMSCRIPTEN_KEEPALIVE void web_set_prefix(int add)
{
    page().commands.setPrefix(add != 0);
}

// The attached readers, numbered as every program numbers them.
EMSCRIPTEN_KEEPALIVE const char* web_list()
{
    auto readers = reader::listReaders(*page().hid);
    if (!readers) return hand(failureJson(provision::failureOf(readers.error(), "", "listing the readers")));
    json list = json::array();
    for (const reader::ReaderInfo& info : *readers) list.push_back(readerJson(info));
    return hand({{"ok", true}, {"readers", list}});
}

// The readers plugged in and pulled out since the last call, in order, as
// the core's hotplug watch reports them.
EMSCRIPTEN_KEEPALIVE const char* web_hotplug()
{
    json events = json::array();
    auto& watch = page().watch;
    while (watch) {
        auto event = (*watch)->receive();
        if (!event || !*event) break;
        const bool added = (*event)->kind == reader::platform::HotplugEvent::Kind::Added;
        events.push_back({{"kind", added ? "added" : "removed"}, {"path", (*event)->path}});
    }
    return hand(events);
}

// What the reader holds, as `corvanectl show` reads it: its JSON (a
// profile) and its text.
EMSCRIPTEN_KEEPALIVE const char* web_show(const char* path)
{
    return hand(onReader(path, provision::showJob(false)));
}

// A profile in corvanectl's JSON written into the reader and read back, as
// `corvanectl apply` does; then what the reader holds.
EMSCRIPTEN_KEEPALIVE const char* web_apply(const char* path, const char* profile)
{
    provision::Settings change;
    try {
        change = provision::settingsFromProfile(profile, "the profile");
    } catch (const std::exception& refusal) {
        return hand(failureJson({provision::Problem::BadInput, refusal.what()}));
    }
    return hand(onReader(path, [&](provision::Steps& steps) {
        provision::ReaderOutcome outcome;
        if ((outcome.failure = provision::applySettings(steps, change, true, {}))) return outcome;
        return provision::showJob(false)(steps);
    }));
}

// The older command set's 20-byte data block, in hex.
EMSCRIPTEN_KEEPALIVE const char* web_read_data(const char* path)
{
    return hand(onReader(path, [](provision::Steps& steps) {
        provision::ReaderOutcome outcome;
        reader::Reader::DataBlock block{};
        if ((outcome.failure = steps.read("reading the data block", block, &reader::Reader::readData)))
            return outcome;
        outcome.result = {{"data", provision::hexBytes(block, "")}};
        return outcome;
    }));
}

// The data block written from hex, as `corvanectl data write` takes it.
EMSCRIPTEN_KEEPALIVE const char* web_write_data(const char* path, const char* hex)
{
    reader::Reader::DataBlock block{};
    try {
        const std::vector<uint8_t> bytes = corvanectl::parseHex(hex, "the data block");
        if (bytes.size() != block.size())
            throw provision::InputError("the data block: " + std::to_string(bytes.size()) +
                                        " bytes given; it takes exactly 20");
        std::copy(bytes.begin(), bytes.end(), block.begin());
    } catch (const std::exception& refusal) {
        return hand(failureJson({provision::Problem::BadInput, refusal.what()}));
    }
    return hand(onReader(path, [&](provision::Steps& steps) {
        provision::ReaderOutcome outcome;
        outcome.failure = steps.write("writing the data block", &reader::Reader::writeData, block);
        return outcome;
    }));
}

}  // extern "C"
