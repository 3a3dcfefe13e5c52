/*
 * Answers feature-report requests from a recorded conversation in place of a real device. Each
 * reader kept from the recording gets an endpoint, and its set and get calls all end in one method
 * that looks for the matching recorded transfer, moves that reader's cursor past it and gives back
 * its result. The cursors and the list of mismatches are shared between calling threads, so one
 * lock covers them. After a run, the mismatches tell what was asked but not found, and the cursors
 * tell what was left over at the end.
 */
#include "replay.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

namespace sim {

using reader::recording::RecordedTransfer;

// Ties one reader's index to the replay and keeps no state of its own. It holds the replay by
// reference, so it must not be used after the replay is gone.
class Replay::Endpoint final : public reader::platform::FeatureEndpoint {
public:
    Endpoint(Replay& replay, size_t reader) : replay_(replay), reader_(reader) {}
    int setFeature(std::span<const uint8_t> report) override
    {
        // answer() takes a writable span because a fetch fills it; a send's bytes are const, so a
        // copy is passed. For a send answer() only reads it.
        std::vector<uint8_t> copy(report.begin(), report.end());
        return replay_.answer(reader_, RecordedTransfer::Kind::Send, copy);
    }
    int getFeature(std::span<uint8_t> report) override
    {
        return replay_.answer(reader_, RecordedTransfer::Kind::Fetch, report);
    }

private:
    Replay& replay_;
    size_t reader_;
};

namespace {

// Stands in for a reader whose path has no transfers, so that answer() can bind a reference either
// way without copying a list.
const std::vector<RecordedTransfer> kNoTransfers;

bool matches(const RecordedTransfer& recorded, RecordedTransfer::Kind kind, std::span<const uint8_t> report)
{
    // An empty report matches nothing, which also makes report[0] below valid to read.
    if (recorded.kind != kind || recorded.length != report.size() || report.empty()) return false;
    // A fetch carries only its report number in; the rest of the buffer is room for the answer and
    // is not compared.
    if (kind == RecordedTransfer::Kind::Fetch) return recorded.reportId == report[0];
    return std::equal(report.begin(), report.end(), recorded.bytes.begin());
}

// A transfer as a message names it: "send 01 A5 01 00 01 5A (33 bytes)".
std::string described(RecordedTransfer::Kind kind, std::span<const uint8_t> report)
{
    if (kind == RecordedTransfer::Kind::Fetch) {
        std::vector<uint8_t> id;
        if (!report.empty()) id.push_back(report[0]);
        return "fetch of report " + reader::recording::hexText(id) + " (" + std::to_string(report.size()) + " bytes)";
    }
    // Trailing zeros are padding to the reader and noise in a message: of 33 bytes ending in 27
    // zeros, six are shown. Zeros between other bytes stay, and at least one byte of a report that
    // has any is kept.
    size_t used = report.size();
    while (used > 1 && report[used - 1] == 0) --used;
    return "send " + reader::recording::hexText({report.begin(), report.begin() + std::ptrdiff_t(used)}) + " (" +
           std::to_string(report.size()) + " bytes)";
}

// The error number this host gives the recorded failure: the recorded one
// from a Linux host, the one the Linux backend would meet otherwise.
int systemErrorFor(const RecordedTransfer& transfer, const std::string& host)
{
    if (host == "linux" && transfer.systemError != 0) return transfer.systemError;
    // Reads the failure without a check, so call this only for a transfer that has one.
    return *transfer.failure == reader::Failure::Gone ? ENODEV : EIO;
}

}  // namespace

Replay::Replay(reader::recording::Recording recording, ReplayMatching matching)
    : recording_(std::move(recording)), matching_(matching)
{
    // Interfaces without feature reports are left out, so a reader's index here can differ from
    // its place in the recording. Endpoints and cursors go by this index.
    for (const auto& recorded : recording_.readers)
        if (recorded.featureReportLength > 0) readers_.push_back(recorded);
    cursors_.assign(readers_.size(), 0);
    for (size_t reader = 0; reader < readers_.size(); ++reader)
        endpoints_.push_back(std::make_unique<Endpoint>(*this, reader));
}

// Defined here, where Endpoint is a complete type, as destroying the endpoints requires.
Replay::~Replay() = default;

reader::platform::FeatureEndpoint& Replay::endpoint(size_t reader)
{
    // An index past the last reader throws std::out_of_range.
    return *endpoints_.at(reader);
}

std::string Replay::readerName(size_t reader) const
{
    const auto& recorded = readers_[reader];
    return "reader " + std::to_string(reader + 1) + (recorded.serial ? " (serial " + *recorded.serial + ")" : "");
}

int Replay::answer(size_t reader, RecordedTransfer::Kind kind, std::span<uint8_t> report)
{
    // Held from the search to the cursor's move, so two threads cannot be given the same recorded
    // transfer.
    const std::lock_guard hold(lock_);
    const auto found = recording_.transfers.find(readers_[reader].path);
    const std::vector<RecordedTransfer>& conversation =
        found == recording_.transfers.end() ? kNoTransfers : found->second;
    size_t& cursor = cursors_[reader];
    size_t match = cursor;
    // With Later, transfers that do not match are passed over. With the cursor at 2 and the match
    // at 5, the cursor goes to 6, and 2 to 4 can no longer be answered nor show up in unasked().
    if (matching_ == ReplayMatching::Later)
        while (match < conversation.size() && !matches(conversation[match], kind, report)) ++match;
    if (match >= conversation.size() || !matches(conversation[match], kind, report)) {
        std::string expected;
        if (cursor < conversation.size()) {
            const RecordedTransfer& next = conversation[cursor];
            std::vector<uint8_t> asked = next.bytes;
            // Rebuilt to the full recorded length, with a fetch's report number in front, because
            // described() takes both from the report itself.
            asked.resize(next.length, 0);
            if (next.kind == RecordedTransfer::Kind::Fetch) asked[0] = next.reportId;
            expected = "the recording has " + described(next.kind, asked) + " at line " +
                       std::to_string(next.line) + " (transfer " + std::to_string(cursor + 1) + " of " +
                       std::to_string(conversation.size()) + ")";
            if (matching_ == ReplayMatching::Later) expected += " and none like it after";
        } else {
            expected = "the recording ends before it (" + std::to_string(conversation.size()) + " transfers" +
                       (conversation.empty() ? "" : ", the last at line " + std::to_string(conversation.back().line)) +
                       ")";
        }
        // The cursor stays where it was, so a stray request uses up nothing and the next one is
        // held against the same transfer.
        mismatches_.push_back(readerName(reader) + " received " + described(kind, report) + "; " + expected);
        return EIO;
    }
    const RecordedTransfer& recorded = conversation[match];
    // Moved before the failure is looked at: a recorded failure is used up like a success, and a
    // retry meets the transfer after it.
    cursor = match + 1;
    if (recorded.failure) return systemErrorFor(recorded, recording_.host);
    if (kind == RecordedTransfer::Kind::Fetch) std::copy(recorded.bytes.begin(), recorded.bytes.end(), report.begin());
    return 0;
}

std::vector<std::string> Replay::mismatches() const
{
    const std::lock_guard hold(lock_);
    return mismatches_;
}

std::vector<std::string> Replay::unasked() const
{
    const std::lock_guard hold(lock_);
    std::vector<std::string> lines;
    for (size_t reader = 0; reader < readers_.size(); ++reader) {
        const auto found = recording_.transfers.find(readers_[reader].path);
        // A cursor at the end means nothing is left. With 10 transfers and the cursor at 7, three
        // are reported, from the line of the eighth.
        if (found == recording_.transfers.end() || cursors_[reader] >= found->second.size()) continue;
        const size_t left = found->second.size() - cursors_[reader];
        lines.push_back(readerName(reader) + ": " + std::to_string(left) + " recorded transfer(s) not asked for, from line " +
                        std::to_string(found->second[cursors_[reader]].line));
    }
    return lines;
}

std::variant<reader::recording::Recording, std::string> readRecordingFile(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) return "cannot read the recording " + file + ": " + std::strerror(errno);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    auto recording = reader::recording::readRecording(text);
    if (auto* problem = std::get_if<std::string>(&recording)) return file + ": " + *problem;
    return recording;
}

std::vector<reader::platform::FakeInterface> fakeInterfacesFor(Replay& replay)
{
    std::vector<reader::platform::FakeInterface> interfaces;
    for (size_t index = 0; index < replay.readers().size(); ++index) {
        const auto& recorded = replay.readers()[index];
        reader::platform::FakeInterface iface;
        iface.path = recorded.path;
        iface.node = recorded.node;
        iface.vendorId = recorded.vendorId;
        iface.productId = recorded.productId;
        iface.versionNumber = recorded.release;
        iface.featureLength = recorded.featureReportLength;
        iface.hasSerial = recorded.serial.has_value();
        iface.serial = recorded.serial.value_or("");
        iface.usbPath = recorded.usbPath;
        // A plain pointer to an endpoint the replay owns: the replay must outlive the interfaces
        // returned here.
        iface.reader = &replay.endpoint(index);
        interfaces.push_back(std::move(iface));
    }
    return interfaces;
}

}  // namespace sim
