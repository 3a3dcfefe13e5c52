/*
 * Wraps the C++ bench in plain C calls around one global bench, which c_bench_start builds and
 * c_bench_stop drops. Attaching a reader appends to three lists in step, so the index handed back
 * finds the virtual reader, its bench number and its node alike. The other calls dereference the
 * global pointer unchecked, so they belong between start and stop.
 */
#include "c_bench.h"

#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "umockdev_bench.h"
#include "virtual_reader.h"

namespace {

struct Bench {
    sim::ReaderBench bench;
    std::vector<std::unique_ptr<sim::VirtualReader>> readers;
    std::vector<int> numbers;
    std::vector<std::string> nodes;
};
std::unique_ptr<Bench> bench;

// Copies at most N codes and returns the number copied, not the number held: 20 codes for a
// 16-byte array give 16.
template <size_t N>
size_t copyCodes(const std::vector<uint8_t>& codes, uint8_t (&into)[N])
{
    const size_t count = std::min(codes.size(), N);
    std::copy_n(codes.begin(), count, into);
    return count;
}

}  // namespace

extern "C" {

int c_bench_start(void)
{
    bench = std::make_unique<Bench>();
    return bench->bench.usable() ? 0 : -1;
}

void c_bench_stop(void) { bench.reset(); }

int c_bench_attach(const char* serial, c_bench_fault fault)
{
    bench->readers.push_back(std::make_unique<sim::VirtualReader>());
    sim::DeviceSpec interface;
    // The reader itself stays put when the list grows, as only the owning pointers move, so this
    // raw pointer lasts until the bench stops.
    interface.reader = bench->readers.back().get();
    interface.serial = serial ? serial : "";
    interface.fault = fault == C_BENCH_REFUSES          ? sim::ReaderFault::Refusal
                      : fault == C_BENCH_KEEPS_SETTINGS ? sim::ReaderFault::KeepsSettings
                                                        : sim::ReaderFault::None;
    const int number = bench->bench.add(interface);
    bench->numbers.push_back(number);
    bench->nodes.push_back(bench->bench.node(number));
    return int(bench->readers.size()) - 1;
}

int c_bench_make_unopenable(int index)
{
    return ::unlink((bench->bench.root() + bench->nodes.at(index)).c_str());
}

void c_bench_unplug_after(int index, size_t requests) { bench->bench.unplugAfterRequests(bench->numbers.at(index), requests); }

void c_bench_on_request(int index, size_t at, void (*hook)(void*), void* user)
{
    bench->readers.at(index)->setRequestHook([=](size_t count) {
        if (count == at) hook(user);
    });
}

void c_bench_announce(int index) { bench->bench.announce(bench->numbers.at(index)); }

size_t c_bench_requests(int index) { return bench->readers.at(index)->requests().size(); }

c_bench_settings c_bench_held(int index)
{
    const sim::ReaderSettings held = bench->readers.at(index)->settings();
    c_bench_settings settings{};
    settings.id_count = copyCodes(held.idFormats, settings.id_formats);
    settings.ic_count = copyCodes(held.icFormats, settings.ic_formats);
    settings.enter = held.enter;
    settings.mode = held.mode;
    settings.end_format = held.endFormat;
    std::copy_n(held.block.begin(), std::min(held.block.size(), sizeof settings.block), settings.block);
    return settings;
}

// The pointer reaches into the list of nodes: a later attach may move it and c_bench_stop frees
// it, so copy the text to keep it.
const char* c_bench_node(int index) { return bench->nodes.at(index).c_str(); }

}  // extern "C"
