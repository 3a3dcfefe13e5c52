// A recorded conversation played back: each recorded reader answers each
// request with the answer recorded for it, when the request is the one
// recorded at that point of its conversation. A request that differs, or
// one past the end, fails as a transfer to a reader gone silent, and is
// kept to be told: which request came, which one was recorded, and where.
//
// reader-sim --replay puts one on the umockdev bench, the unit tests on
// the fake platform (fakeInterfacesFor).
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "fake_platform.h"
#include "feature_endpoint.h"
#include "recording_format.h"

namespace sim {

enum class ReplayMatching {
    Strict,  // each request must be the next one recorded
    Later,   // a request may match any recorded later on (programs that ask again)
};

class Replay {
public:
    Replay(reader::recording::Recording recording, ReplayMatching matching);
    ~Replay();
    Replay(const Replay&) = delete;
    Replay& operator=(const Replay&) = delete;

    // The recorded interfaces that take feature reports, in the recorded
    // order: the ones a replay attaches (keyboards and other input-only
    // interfaces come with the bench's own devices).
    const std::vector<reader::recording::RecordedReader>& readers() const { return readers_; }
    // Who answers the transfers of the reader at this index of readers().
    reader::platform::FeatureEndpoint& endpoint(size_t reader);

    // Each request that did not follow the recording, one line each for
    // people; empty when every one did.
    std::vector<std::string> mismatches() const;
    // A line for each reader whose recorded requests were not all asked.
    std::vector<std::string> unasked() const;

private:
    class Endpoint;
    int answer(size_t reader, reader::recording::RecordedTransfer::Kind kind, std::span<uint8_t> report);
    std::string readerName(size_t reader) const;

    reader::recording::Recording recording_;
    std::vector<reader::recording::RecordedReader> readers_;
    ReplayMatching matching_;
    std::vector<std::unique_ptr<Endpoint>> endpoints_;
    mutable std::mutex lock_;
    std::vector<size_t> cursors_;  // by reader: the next recorded transfer
    std::vector<std::string> mismatches_;
};

// The recording read from a file, or why not.
std::variant<reader::recording::Recording, std::string> readRecordingFile(const std::string& file);

// The recorded readers as interfaces of the fake platform, answered by the
// replay, in the recorded order and with the recorded identity.
std::vector<reader::platform::FakeInterface> fakeInterfacesFor(Replay& replay);

}  // namespace sim
