// One provisioning station as a process of its own, with its own virtual
// readers: attaches COUNT readers with serials PREFIX1..PREFIXn to a fresh
// umockdev bench, runs the corvanectl command line given after "--", then
// prints each reader's data block ("block SERIAL TEXT") and exits with
// corvanectl's status. Run under umockdev-wrapper (or its preload).
//   station_process 16 A- -- apply line.json --all --ledger ... --station a
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "application.h"
#include "umockdev_bench.h"
#include "virtual_reader.h"

int main(int argc, char** argv)
{
    if (argc < 4 || std::strcmp(argv[3], "--") != 0) {
        std::cerr << "usage: station_process COUNT PREFIX -- CORVANECTL-ARGS...\n";
        return 64;
    }
    const int count = std::stoi(argv[1]);
    const std::string prefix = argv[2];
    sim::ReaderBench bench;
    if (!bench.usable()) {
        std::cerr << "station_process: no umockdev test bed (run under umockdev-wrapper)\n";
        return 77;
    }
    std::vector<std::unique_ptr<sim::VirtualReader>> readers;
    for (int i = 0; i < count; ++i) {
        readers.push_back(std::make_unique<sim::VirtualReader>(sim::ReaderSettings{}));
        sim::DeviceSpec interface;
        interface.reader = readers.back().get();
        interface.serial = prefix + std::to_string(i + 1);
        bench.add(interface);
    }
    std::vector<const char*> args{"corvanectl"};
    for (int i = 4; i < argc; ++i) args.push_back(argv[i]);
    corvanectl::Streams streams{std::cin, std::cout, std::cerr};
    const int status = corvanectl::run(int(args.size()), args.data(), streams);
    std::cout.flush();
    for (int i = 0; i < count; ++i) {
        const auto block = readers[size_t(i)]->settings().block;
        std::cout << "block " << prefix << i + 1 << ' ' << std::string(block.begin(), block.end()) << '\n';
    }
    return status;
}
