// corvanectl data read|write: the older command set's 20-byte data block.
#include <algorithm>
#include <optional>

#include "command.h"
#include "options/hex_input.h"
#include "output/on_readers.h"
#include "provision/settings.h"
#include "exit_status.h"

namespace corvanectl {

namespace {

using reader::Reader;

// The block as text when it holds printable ASCII, zero bytes after it
// being padding (an asset number is ASCII digits); nothing otherwise.
std::optional<std::string> textIn(const Reader::DataBlock& block)
{
    // Searching backwards finds the last nonzero byte, and base() points just past it. For "12345"
    // followed by 15 zero bytes, end is 5 bytes in; for a block of zeros it equals begin, and
    // there is no text.
    const auto end = std::find_if(block.rbegin(), block.rend(), [](uint8_t byte) { return byte != 0; }).base();
    if (end == block.begin()) return std::nullopt;
    // A zero byte between characters fails this test too, so only trailing zeros pass as padding.
    if (!std::all_of(block.begin(), end, [](uint8_t byte) { return byte >= 0x20 && byte < 0x7f; }))
        return std::nullopt;
    return std::string(block.begin(), end);
}

ReaderOutcome readBlock(Steps& steps)
{
    ReaderOutcome outcome;
    Reader::DataBlock block{};
    // The assignment is intended: the step's failure is stored in the outcome and tested at once,
    // and a failed read returns without result or text.
    if ((outcome.failure = steps.read("reading the data block", block, &Reader::readData))) return outcome;
    outcome.result = {{"data", hexBytes(block, "")}};
    outcome.text = hexBytes(block, "");
    if (const auto text = textIn(block)) {
        outcome.result["text"] = *text;
        outcome.text += "  \"" + *text + "\"";
    }
    outcome.text += "\n";
    return outcome;
}

ReaderOutcome writeBlock(Steps& steps, const Reader::DataBlock& block)
{
    ReaderOutcome outcome;
    if ((outcome.failure = steps.write("writing the data block", &Reader::writeData, block))) return outcome;
    outcome.result = {{"written", true}};
    outcome.text = "data block written\n";
    return outcome;
}

// Parsing fills hex_ and marks which subcommand was named; run then picks the job that runOnChosen
// carries out.
class DataCommand final : public Command {
public:
    CLI::App* define(CLI::App& line) override
    {
        CLI::App* data = line.add_subcommand("data", "the 20-byte data block (older command set)");
        data->require_subcommand(1);
        read_ = data->add_subcommand("read", "print the data block in hex, and as text when it is text");
        CLI::App* write = data->add_subcommand("write", "write the data block");
        write->add_option("hex", hex_, "exactly 20 bytes of hex")->required();
        // Set at both levels, so an option after "data read" can climb through data up to the
        // global ones.
        for (CLI::App* sub : {data, read_, write}) sub->fallthrough();
        return data;
    }

    int run(Context& context) override
    {
        // One subcommand is required, so if it is not read it is write.
        if (read_->parsed()) return runOnChosen(context, readBlock);
        // Parsed before any reader is chosen: bad hex throws here and nothing is written. The job
        // keeps its own copy of the block.
        const Reader::DataBlock block = blockGiven();
        return runOnChosen(context, [block](Steps& steps) { return writeBlock(steps, block); });
    }

private:
    Reader::DataBlock blockGiven() const
    {
        const std::vector<uint8_t> bytes = parseHex(hex_, "data write");
        // The copy below trusts this check, as the block has a fixed size: 21 bytes would run past
        // its end.
        if (bytes.size() != Reader::kDataBlockSize)
            throw InputError("data write: " + std::to_string(bytes.size()) +
                             " bytes given; the data block takes exactly 20");
        Reader::DataBlock block{};
        std::copy(bytes.begin(), bytes.end(), block.begin());
        return block;
    }

    CLI::App* read_ = nullptr;
    std::string hex_;
};

}  // namespace

std::unique_ptr<Command> makeDataCommand() { return std::make_unique<DataCommand>(); }

}  // namespace corvanectl
