// corvanectl doctor: why a reader is not found or cannot be used, checked
// on this machine as the user running it.
#include <unistd.h>

#include "command.h"
#include "doctor/doctor.h"
#include "exit_status.h"

namespace corvanectl {

namespace {

class DoctorCommand final : public Command {
public:
    CLI::App* define(CLI::App& line) override
    {
        return line.add_subcommand("doctor", "why a reader is not found or cannot be used, and what to do");
    }

    int run(Context& context) override
    {
        provision::diagnosis::UdevFiles udev("");
        provision::diagnosis::LogindFiles logind("");
        provision::diagnosis::Host host{context.hid, udev, logind};
        host.uid = uint32_t(::getuid());
        return doctor::runDoctor(host, context.options.json, context.io.out);
    }
};

}  // namespace

std::unique_ptr<Command> makeDoctorCommand() { return std::make_unique<DoctorCommand>(); }

}  // namespace corvanectl
