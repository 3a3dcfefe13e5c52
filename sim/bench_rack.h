// The virtual readers reader-sim plugs into the umockdev bench: those it
// starts with and those plugged in and pulled out while its program runs.
// One thread at a time plugs and pulls.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "control_language.h"
#include "umockdev_bench.h"
#include "virtual_reader.h"

namespace sim {

// The serial number of reader N when none is given: letters and digits, so
// that it never reads as a reader's position on a command line.
std::string defaultSerial(int number);

class BenchRack final : public ReaderRack {
public:
    // The first reader plugged in is pulled out when a request arrives after
    // unplugFirstAfter requests (none: it stays).
    BenchRack(ReaderBench& bench, std::optional<size_t> unplugFirstAfter);

    // Attaches a new reader, announced as the kernel announces a USB device
    // plugged in (ReaderBench::add).
    std::variant<PluggedReader, Refusal> plug(std::optional<std::string> serial) override;
    std::optional<Refusal> pull(int number) override;
    std::vector<PluggedReader> plugged() const override;

    // Reader 1, whom the report describes; null before any was plugged in.
    const VirtualReader* first() const;

private:
    struct Slot {
        PluggedReader name;
        int benchNumber = -1;
        std::unique_ptr<VirtualReader> reader;  // the bench holds its address
    };
    ReaderBench& bench_;
    std::optional<size_t> unplugFirstAfter_;
    std::vector<Slot> slots_;
};

}  // namespace sim
