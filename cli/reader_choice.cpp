#include "reader_choice.h"

#include <optional>

#include "on_readers.h"
#include "reader_report.h"
#include "text_output.h"
#include "verbose_observer.h"

namespace corvanectl {

reader::Result<std::vector<ReaderInfo>> listAttached(reader::platform::HidPlatform& hid, FrameLog* log)
{
    std::optional<VerboseObserver> observer;
    if (log) observer.emplace(*log, "search");
    return attachedReaders(hid, observer ? &*observer : nullptr);
}

namespace {

Fault chooseNamed(const std::vector<ReaderInfo>& readers, const std::string& text,
                  std::vector<ReaderInfo>& chosen)
{
    const auto reader = findReader(readers, text);
    if (!reader && readersMatching(readers, text).size() > 1)
        return {ExitStatus::NoneChosen,
                "'" + printable(text) + "' fits several readers; choose one by its node (`corvanectl list`)"};
    if (!reader)
        return {ExitStatus::NoReader, "no reader matches '" + printable(text) +
                                          "' (give a position, node, sysfs path or serial "
                                          "from `corvanectl list`)"};
    chosen = {*reader};
    return {};
}

}  // namespace

Fault chooseReaders(const Context& context, std::vector<ReaderInfo>& chosen, Several several)
{
    const auto listed = listAttached(context.hid, context.log);
    if (!listed) return faultOf(listed.error(), "", "listing the readers");
    const std::vector<ReaderInfo>& readers = listed.value();
    // Tested before the empty list and --all, so a given name is answered by chooseNamed() even
    // when no reader is attached.
    if (context.options.readerGiven) return chooseNamed(readers, context.options.reader, chosen);
    if (readers.empty()) return {ExitStatus::NoReader, std::string("no reader attached; ") + kNoReaderHint};
    if (context.options.all || readers.size() == 1) {
        chosen = readers;
        return {};
    }
    std::string message = std::to_string(readers.size()) + " readers are attached; choose one with --reader" +
                          (several == Several::OneOrAll ? " or all with --all:" : ":");
    for (const ReaderInfo& reader : readers) message += "\n  " + listLine(reader);
    return {ExitStatus::NoneChosen, message};
}

}  // namespace corvanectl
