/*
 * Simulates the reader's side of a request and answer exchange over feature reports. writeReport
 * checks a request frame, applies it to the settings and leaves an answer pending; readReport
 * later lays that answer out in the caller's buffer. Requests are offered to the newer command set
 * first and to the older one if that gives no answer, and the set that answered decides the
 * layout. The selected fault bends this path at different points, some while writing and some
 * while reading. One mutex guards the state; the public methods take it, directly or through the
 * transfer they call, and the private helpers rely on it being held.
 */
#include "virtual_reader.h"

#include <algorithm>
#include <cerrno>

#include "newer_command_set.h"
#include "frame.h"
#include "lf_command_set.h"

namespace sim {
namespace {

namespace cmd = reader::commands;
namespace lf = reader::lf;
namespace frame = reader::frame;

// True for an empty list as well, so the caller has to rule that out itself.
bool allAtMost(std::span<const uint8_t> codes, uint8_t limit)
{
    return std::all_of(codes.begin(), codes.end(), [=](uint8_t c) { return c <= limit; });
}

}  // namespace

// Five bytes surround the payload: start, code, length, check and end. A one-byte payload thus
// makes six bytes, with the check byte at offset 4. The length field is a single byte, so the
// payload must not exceed 255 bytes.
std::vector<uint8_t> VirtualReader::frameAnswer(uint8_t responseCode,
                                                std::span<const uint8_t> payload) const
{
    std::vector<uint8_t> answer;
    answer.reserve(payload.size() + 5);
    answer.push_back(frame::kStartByte);
    answer.push_back(responseCode);
    answer.push_back(uint8_t(payload.size()));
    for (uint8_t b : payload) answer.push_back(b);
    answer.push_back(frame::checkByte(responseCode, payload));
    answer.push_back(frame::kEndByte);
    return answer;
}

std::vector<uint8_t> VirtualReader::acknowledge(uint8_t responseCode, bool accepted) const
{
    // The Refusal fault overrides even a valid request; the byte 1 means refused.
    const uint8_t ack = accepted && fault_ != ReaderFault::Refusal ? cmd::kAcknowledged : 1;
    return frameAnswer(responseCode, std::span<const uint8_t>(&ack, 1));
}

std::vector<uint8_t> VirtualReader::answerTo(uint8_t code, std::span<const uint8_t> payload)
{
    const uint8_t response = frame::responseCodeFor(code);
    // Refusal and KeepsSettings both leave the settings alone. They differ in the answer, since
    // acknowledge() looks at Refusal only and still reports success for KeepsSettings.
    const bool takes = fault_ != ReaderFault::Refusal && fault_ != ReaderFault::KeepsSettings;
    // Replaces the whole list or nothing. Too many codes, or a single code above the table's
    // limit, is answered with a refusal and the old list stays.
    auto list = [&](std::vector<uint8_t>& target, const reader::FormatTable& table) {
        const bool valid = !payload.empty() && payload.size() <= table.maxCount &&
                           allAtMost(payload, table.maxCode);
        if (valid && takes) target.assign(payload.begin(), payload.end());
        return acknowledge(response, valid);
    };
    const bool empty = payload.empty();
    // A payload of the wrong size breaks out to the empty return, which writeReport takes as "not
    // a newer command" and passes on to olderAnswerTo.
    switch (code) {
    case cmd::kGetVersion:
        if (!empty) break;
        return frameAnswer(response, std::span(reinterpret_cast<const uint8_t*>(
                                                   settings_.version.data()),
                                               settings_.version.size()));
    case cmd::kSetICFormat:
        if (empty) break;
        return list(settings_.icFormats, reader::formats::kIc);
    case cmd::kGetICFormat:
        if (!empty) break;
        return frameAnswer(response, settings_.icFormats);
    case cmd::kSetIC7Format:
        if (empty) break;
        return list(settings_.ic7Formats, reader::formats::kIc7);
    case cmd::kGetIC7Format:
        if (!empty) break;
        return frameAnswer(response, settings_.ic7Formats);
    case cmd::kSetEnter:
        if (payload.size() != 1) break;
        if (takes) settings_.enter = payload[0];
        return acknowledge(response, true);
    case cmd::kGetEnter:
        if (!empty) break;
        return frameAnswer(response, std::span(&settings_.enter, 1));
    case cmd::kSetIDFormat:
        if (empty) break;
        return list(settings_.idFormats, reader::formats::kId);
    case cmd::kGetIDFormat:
        if (!empty) break;
        return frameAnswer(response, settings_.idFormats);
    case cmd::kSetMode: {
        if (payload.size() != 1) break;
        // An unknown mode still gets an answer, a refusal, while a payload of the wrong size gets
        // none from this set.
        const bool valid = reader::modes::isMode(payload[0]);
        if (valid && takes) settings_.mode = payload[0];
        return acknowledge(response, valid);
    }
    case cmd::kGetMode:
        if (!empty) break;
        return frameAnswer(response, std::span(&settings_.mode, 1));
    default:
        break;
    }
    return {};  // a request the reader does not know goes unanswered
}

// Runs only after answerTo has returned nothing for the same request. As there, an empty result
// means the request is not known.
std::vector<uint8_t> VirtualReader::olderAnswerTo(uint8_t code, std::span<const uint8_t> payload)
{
    const uint8_t response = frame::responseCodeFor(code);
    const bool refused = fault_ == ReaderFault::Refusal;
    const bool takes = !refused && fault_ != ReaderFault::KeepsSettings;
    // The older set acknowledges with no payload; a refusal carries a 1.
    auto status = [&] {
        const uint8_t no = 1;
        return refused ? frameAnswer(response, std::span(&no, 1)) : frameAnswer(response, {});
    };
    auto set = [&](std::vector<uint8_t>& list) {
        // Reads payload[0] unchecked, so the cases below call it only for a payload of exactly one
        // byte. The list shrinks to that one code, even if the newer set had stored several.
        if (takes) list.assign(1, payload[0]);
        return status();
    };
    auto get = [&](const std::vector<uint8_t>& list) {
        // This set can report just one code: the list 3, 1, 2 reads as 3, and an empty list as 0.
        const uint8_t first = list.empty() ? 0 : list[0];
        return frameAnswer(response, std::span(&first, 1));
    };
    const size_t n = payload.size();
    switch (code) {
    case lf::kGetVersion:
        if (n != 0) break;
        return frameAnswer(response, std::span(reinterpret_cast<const uint8_t*>(
                                                   settings_.version.data()),
                                               settings_.version.size()));
    case lf::kSetIDFormat: if (n == 1) return set(settings_.idFormats); break;
    case lf::kGetIDFormat: if (n == 0) return get(settings_.idFormats); break;
    case lf::kSetICFormat: if (n == 1) return set(settings_.icFormats); break;
    case lf::kGetICFormat: if (n == 0) return get(settings_.icFormats); break;
    case lf::kSetIC7Format: if (n == 1) return set(settings_.ic7Formats); break;
    case lf::kGetIC7Format: if (n == 0) return get(settings_.ic7Formats); break;
    case lf::kSetEndFormat:
        if (n != 1) break;
        if (takes) settings_.endFormat = payload[0];
        return status();
    case lf::kSetMode:
        if (n != 1) break;
        if (takes) settings_.mode = payload[0];
        return status();
    case lf::kGetMode: if (n == 0) return frameAnswer(response, std::span(&settings_.mode, 1)); break;
    case lf::kWriteData:
        // The block is replaced as a whole; a write of any other size gets no answer.
        if (n != lf::kDataBlockSize) break;
        if (takes) settings_.block.assign(payload.begin(), payload.end());
        return status();
    case lf::kReadData: if (n == 0) return frameAnswer(response, settings_.block); break;
    default: break;
    }
    return {};
}

size_t VirtualReader::encodeOlderAnswer(std::span<uint8_t> report) const
{
    // The frame starts at byte 0, without a report id before it, and is cut if the report is
    // shorter.
    if (encoding_ == AnswerEncoding::Binary) {
        const size_t size = std::min(report.size(), pendingAnswer_.size());
        std::copy_n(pendingAnswer_.begin(), size, report.begin());
        return size;
    }
    const char* digits = fault_ == ReaderFault::HexLowerCase ? "0123456789abcdef" : "0123456789ABCDEF";
    std::string text;
    // High half first, so the byte 0x5A becomes the characters "5A" and the text has twice the
    // frame's length.
    for (uint8_t b : pendingAnswer_) {
        text += digits[b >> 4];
        text += digits[b & 0xF];
    }
    // The faults touch the text before the header is built, so with a digit missing the length
    // byte still fits the shortened text. A six-byte frame gives 12 digits; the bad character
    // lands at offset 6, and the odd length is 11.
    if (fault_ == ReaderFault::HexBadCharacter && !text.empty()) text[text.size() / 2] = 'G';
    if (fault_ == ReaderFault::HexOddLength && !text.empty()) text.pop_back();
    // The length byte counts the digits plus lf::kHexTextHeader, not the digits alone.
    std::vector<uint8_t> encoded{lf::kHexTextReportId, uint8_t(text.size() + lf::kHexTextHeader),
                                 lf::kHexTextMarker};
    if (fault_ == ReaderFault::HexLengthBelowThree) encoded[1] = 2;
    encoded.insert(encoded.end(), text.begin(), text.end());
    const size_t size = std::min(report.size(), encoded.size());
    std::copy_n(encoded.begin(), size, report.begin());
    return size;
}

VirtualReader::Transfer VirtualReader::writeReport(std::span<const uint8_t> report)
{
    // The lock is held to the end, including while the hook runs. That is why the hook must not
    // call back into the reader: the mutex is not recursive and would deadlock.
    std::lock_guard lock(mutex_);
    // Failing transfers return before anything is recorded, so they do not show up in requests()
    // and an earlier pending answer survives them.
    if (fault_ == ReaderFault::Unplugged) return {ENODEV, 0};
    if (fault_ == ReaderFault::FailingTransfer || fault_ == ReaderFault::WriteFails)
        return {EIO, 0};
    const size_t moved =
        fault_ == ReaderFault::ShortWrite && !report.empty() ? report.size() - 1 : report.size();
    // From here on only the bytes that arrived count, both for the recorded request and for the
    // frame checks.
    report = report.first(moved);
    // Recorded before the hook is called, so the count passed to it includes this request.
    requests_.emplace_back(report.begin(), report.end());
    if (requestHook_) requestHook_(requests_.size());
    // Cleared before the frame is checked, so that a malformed request cannot be followed by the
    // answer to the one before it.
    pendingAnswer_.clear();
    pendingIsOlder_ = false;

    // A request: report id, start byte, code, length, payload, check, end.
    if (report.size() < frame::kFramingBytes || report[frame::kStartOffset] != frame::kStartByte)
        return {0, moved};
    const uint8_t code = report[frame::kCodeOffset];
    const size_t length = report[frame::kLengthOffset];
    // The length comes from the request itself and has to be held against the real size before
    // subspan and the two index reads below. A bad frame is no transfer error: the bytes moved,
    // and there is just no answer to read.
    if (frame::kFramingBytes + length > report.size()) return {0, moved};
    const auto payload = report.subspan(frame::kPayloadOffset, length);
    if (report[frame::kPayloadOffset + length] != frame::checkByte(code, payload) ||
        report[frame::kPayloadOffset + length + 1] != frame::kEndByte)
        return {0, moved};

    pendingAnswer_ = answerTo(code, payload);
    // Remembers which layout readReport must use. It is also set when neither set knows the
    // request, so readReport checks for an empty answer as well.
    pendingIsOlder_ = pendingAnswer_.empty();
    if (pendingIsOlder_) pendingAnswer_ = olderAnswerTo(code, payload);
    // The faults below index into the frame, which needs a non-empty answer. They alter it before
    // any hex encoding, so they act on both encodings of the older set.
    if (pendingAnswer_.empty()) return {0, moved};
    switch (fault_) {
    case ReaderFault::NoAnswer: pendingAnswer_.clear(); break;
    case ReaderFault::WrongCheckByte: pendingAnswer_[pendingAnswer_.size() - 2] ^= 0x01; break;
    case ReaderFault::WrongEndByte: pendingAnswer_.back() = 0x00; break;
    case ReaderFault::OtherResponseCode: {
        // Renamed as the answer to the neighbouring command, check byte kept right.
        pendingAnswer_[1] ^= 0x01;
        // The body starts after start byte, code and length. The check byte is computed again over
        // the new code, so the response code is the only thing wrong with the frame.
        const std::span<const uint8_t> body(pendingAnswer_.data() + 3, pendingAnswer_[2]);
        pendingAnswer_[pendingAnswer_.size() - 2] = frame::checkByte(pendingAnswer_[1], body);
        break;
    }
    default: break;
    }
    return {0, moved};
}

namespace {

// Noise that no answer check accepts, with start bytes strewn in to
// tempt a frame scanner.
void fillWithGarbage(std::span<uint8_t> report)
{
    // A fixed, non-zero seed: the noise is the same on every run, and a shift-and-xor generator
    // started at zero would yield nothing but zeros.
    uint32_t x = 0x2545F491;
    for (size_t i = 0; i < report.size(); ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        // Start bytes land at offsets 3, 10, 17 and so on.
        report[i] = i % 7 == 3 ? frame::kStartByte : uint8_t(x);
    }
}

}  // namespace

VirtualReader::Transfer VirtualReader::readReport(std::span<uint8_t> report)
{
    std::lock_guard lock(mutex_);
    if (fault_ == ReaderFault::Unplugged) return {ENODEV, 0};
    if (fault_ == ReaderFault::FailingTransfer || fault_ == ReaderFault::ReadFails)
        return {EIO, 0};
    // Counts reads that did not fail, including those that find no answer. The pending answer is
    // not used up, so reading again without a new request delivers it again.
    ++answersRead_;
    if (report.empty()) return {0, 0};

    // The whole report as a full-length read delivers it, and how far the
    // answer in it reaches.
    std::vector<uint8_t> answer(report.size(), 0);
    // The id asked for is kept unless a branch below writes from byte 0. The order of the branches
    // is a ranking: noise and the overlong answer come before a raw answer, and that before the
    // pending one.
    answer[0] = report[0];
    size_t answerEnd = 1;
    if (fault_ == ReaderFault::Garbage) {
        fillWithGarbage(answer);
        answerEnd = answer.size();
    } else if (fault_ == ReaderFault::OverlongAnswer && pendingAnswer_.size() > 1) {
        // The start byte where the report id belongs leaves room in the
        // first 32 bytes for one payload byte more than a frame behind it.
        std::vector<uint8_t> payload(27);
        // With 27 payload bytes the frame is exactly 32 bytes long; the values run from 0x30 to
        // 0x4A.
        for (size_t i = 0; i < payload.size(); ++i) payload[i] = uint8_t(0x30 + i);
        const auto overlong = frameAnswer(pendingAnswer_[1], payload);
        answerEnd = std::min(answer.size(), overlong.size());
        std::copy_n(overlong.begin(), answerEnd, answer.begin());
    } else if (!rawAnswer_.empty()) {
        answerEnd = std::min(answer.size(), rawAnswer_.size());
        std::copy_n(rawAnswer_.begin(), answerEnd, answer.begin());
    } else if (pendingIsOlder_ && !pendingAnswer_.empty()) {
        answerEnd = std::max<size_t>(1, encodeOlderAnswer(answer));
    } else {
        // The newer command set answers behind the report id.
        const size_t size = std::min(answer.size() - 1, pendingAnswer_.size());
        // The empty report was turned away above, so the subtraction cannot wrap. With no answer
        // pending nothing is copied, and the report is its id followed by zeros.
        std::copy_n(pendingAnswer_.begin(), size, answer.begin() + 1);
        answerEnd = 1 + size;
    }
    // Normally the full length moves, zeros included. ShortRead stops at the answer's end, and the
    // rest of the caller's buffer keeps its old content.
    const size_t moved = fault_ == ReaderFault::ShortRead ? answerEnd : answer.size();
    std::copy_n(answer.begin(), moved, report.begin());
    return {0, moved};
}

int VirtualReader::setFeature(std::span<const uint8_t> report)
{
    // A report that did not go out whole is a failed transfer.
    const Transfer transfer = writeReport(report);
    // The shortened request has still been recorded and processed by writeReport, even though the
    // caller sees EIO.
    if (transfer.error == 0 && transfer.moved < report.size()) return EIO;
    return transfer.error;
}

int VirtualReader::getFeature(std::span<uint8_t> report)
{
    const Transfer transfer = readReport(report);
    // Clears what a short read left untouched, so no old bytes pass for part of the answer. On an
    // error the buffer is left alone.
    if (transfer.error == 0)
        std::fill(report.begin() + long(transfer.moved), report.end(), uint8_t(0));
    return transfer.error;
}

void VirtualReader::setFault(ReaderFault fault)
{
    std::lock_guard lock(mutex_);
    // Faults that alter the frame, such as WrongCheckByte or NoAnswer, act in writeReport and have
    // to be set before the request. Garbage, ShortRead and the hex faults act in readReport and
    // still change an answer already pending.
    fault_ = fault;
}

void VirtualReader::setAnswerEncoding(AnswerEncoding encoding)
{
    std::lock_guard lock(mutex_);
    // Applied when the answer is read, so it also affects one already pending. Answers of the
    // newer set do not depend on it.
    encoding_ = encoding;
}

void VirtualReader::setRawAnswer(std::vector<uint8_t> report)
{
    std::lock_guard lock(mutex_);
    rawAnswer_ = std::move(report);
}

ReaderSettings VirtualReader::settings() const
{
    std::lock_guard lock(mutex_);
    return settings_;
}

void VirtualReader::setSettings(const ReaderSettings& settings)
{
    std::lock_guard lock(mutex_);
    // An answer already pending was built from the old settings and is not rebuilt.
    settings_ = settings;
}

std::vector<std::vector<uint8_t>> VirtualReader::requests() const
{
    std::lock_guard lock(mutex_);
    // Returns a copy made under the lock, so a test can go through it while further requests
    // arrive.
    return requests_;
}

void VirtualReader::setRequestHook(std::function<void(size_t requestCount)> hook)
{
    std::lock_guard lock(mutex_);
    requestHook_ = std::move(hook);
}

size_t VirtualReader::answersRead() const
{
    std::lock_guard lock(mutex_);
    return answersRead_;
}

}  // namespace sim
