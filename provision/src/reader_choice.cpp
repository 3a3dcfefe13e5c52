/*
 * Lists the attached readers and picks those to work on. chooseReaders decides in a fixed order: a
 * selector wins over everything else, then an empty list is a failure, then all readers or a lone
 * one are taken, and several without a choice are ambiguous. chosen is written only on success.
 */
#include "provision/reader_choice.h"

#include <optional>

#include "provision/report.h"
#include "provision/text.h"
#include "provision/verbose_observer.h"

namespace provision {

reader::Result<std::vector<ReaderInfo>> listAttached(reader::platform::HidPlatform& hid, FrameLog* log)
{
    // Declared outside the if so that the pointer to it holds through the search; without a log
    // the search gets null.
    std::optional<VerboseObserver> observer;
    if (log) observer.emplace(*log, "search");
    return attachedReaders(hid, observer ? &*observer : nullptr);
}

namespace {

Failure chooseNamed(const std::vector<ReaderInfo>& readers, const std::string& text,
                  std::vector<ReaderInfo>& chosen)
{
    const auto reader = findReader(readers, text);
    // findReader can come back empty for several matches as well as for none, so the matches are
    // counted to tell the two apart.
    if (!reader && readersMatching(readers, text).size() > 1)
        return {Problem::Ambiguous,
                "'" + printable(text) + "' fits several readers; choose one by its node (`corvanectl list`)"};
    if (!reader)
        return {Problem::NoReader, "no reader matches '" + printable(text) +
                                          "' (give a position, node, sysfs path or serial "
                                          "from `corvanectl list`)"};
    chosen = {*reader};
    return {};
}

}  // namespace

Failure chooseReaders(reader::platform::HidPlatform& hid, const ReaderChoice& choice, FrameLog* log,
                      std::vector<ReaderInfo>& chosen, Several several)
{
    const auto listed = listAttached(hid, log);
    if (!listed) return failureOf(listed.error(), "", "listing the readers");
    const std::vector<ReaderInfo>& readers = listed.value();
    if (choice.selector) return chooseNamed(readers, *choice.selector, chosen);
    if (readers.empty()) return {Problem::NoReader, std::string("no reader attached; ") + kNoReaderHint};
    if (choice.all || readers.size() == 1) {
        chosen = readers;
        return {};
    }
    // Lists the candidates one to a line, and offers --all only where the caller passed OneOrAll.
    std::string message = std::to_string(readers.size()) + " readers are attached; choose one with --reader" +
                          (several == Several::OneOrAll ? " or all with --all:" : ":");
    for (const ReaderInfo& reader : readers) message += "\n  " + listLine(reader);
    return {Problem::Ambiguous, message};
}

}  // namespace provision
