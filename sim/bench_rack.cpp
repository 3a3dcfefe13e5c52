/*
 * Keeps one slot for each reader attached so far, in plug order, and asks the bench which of them
 * are still there. plug() appends a slot; pull() and plugged() look through the slots and check
 * each device's presence. Slots are not erased, so reader numbers stay unique and first() still
 * finds reader 1 after it was pulled.
 */
#include "bench_rack.h"

#include <cstdio>

namespace sim {
namespace {

// The bench lays out at most this many USB devices on its one bus.
constexpr size_t kMostReaders = 126;

}  // namespace

std::string defaultSerial(int number)
{
    char serial[16];
    std::snprintf(serial, sizeof serial, "VR%04d", number);
    return serial;
}

BenchRack::BenchRack(ReaderBench& bench, std::optional<size_t> unplugFirstAfter)
    : bench_(bench), unplugFirstAfter_(unplugFirstAfter)
{
}

std::variant<PluggedReader, Refusal> BenchRack::plug(std::optional<std::string> serial)
{
    // Pulled readers count too, because their slots stay.
    if (slots_.size() >= kMostReaders)
        return Refusal{"reader-sim plugs in at most " + std::to_string(kMostReaders) +
                       " readers while it runs"};
    const int number = int(slots_.size()) + 1;
    Slot slot;
    slot.reader = std::make_unique<VirtualReader>();
    slot.name.number = number;
    slot.name.serial = serial ? *serial : defaultSerial(number);
    // The bench gets the reader's raw address. The slot owns the reader through a pointer, so that
    // address holds when the slot moves or the vector grows.
    slot.benchNumber = bench_.add({.serial = slot.name.serial,
                                   .reader = slot.reader.get(),
                                   .unplugAfterRequests = number == 1 ? unplugFirstAfter_ : std::nullopt});
    // Nothing was appended yet, so the next attempt gets the same number.
    if (slot.benchNumber < 0) return Refusal{"the umockdev test bed took no further reader"};
    slot.name.node = bench_.node(slot.benchNumber);
    slots_.push_back(std::move(slot));
    return slots_.back().name;
}

std::optional<Refusal> BenchRack::pull(int number)
{
    for (const Slot& slot : slots_) {
        if (slot.name.number != number) continue;
        // A reader pulled earlier still has its slot and ends in the refusal below.
        if (!bench_.present(slot.benchNumber)) break;
        bench_.pull(slot.benchNumber);
        return std::nullopt;
    }
    return Refusal{"reader " + std::to_string(number) + " is not plugged in"};
}

std::vector<PluggedReader> BenchRack::plugged() const
{
    std::vector<PluggedReader> readers;
    for (const Slot& slot : slots_)
        if (bench_.present(slot.benchNumber)) readers.push_back(slot.name);
    return readers;
}

const VirtualReader* BenchRack::first() const
{
    return slots_.empty() ? nullptr : slots_.front().reader.get();
}

}  // namespace sim
