// reader-sim's control FIFO: a named pipe whose lines are control commands
// (control_language.h). A thread of its own runs each line on the rack as
// it arrives and writes the reply, each line after "reader-sim: ", to a
// stream (reader-sim's standard error, the terminal the program runs in).
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <variant>

#include "control_language.h"

namespace sim {

class ControlFifo {
public:
    // Makes a FIFO at path, or takes the FIFO that is there; why not.
    static std::variant<std::unique_ptr<ControlFifo>, Refusal> open(const std::string& path);
    // Stops, and removes the FIFO if it made it.
    ~ControlFifo();
    ControlFifo(const ControlFifo&) = delete;
    ControlFifo& operator=(const ControlFifo&) = delete;

    // Runs the lines written to the FIFO on the rack until stop().
    void start(ReaderRack& rack, std::FILE* replies);
    // Returns once the line under way, if any, is done.
    void stop();

private:
    ControlFifo(std::string path, int fifo, int stopPipe[2], bool made);
    void serve(ReaderRack& rack, std::FILE* replies);

    std::string path_;
    int fifo_ = -1;
    int stopRead_ = -1;
    int stopWrite_ = -1;
    bool made_ = false;
    std::thread thread_;
};

}  // namespace sim
