// reader-sim's control FIFO fed as a hostile or hurried writer feeds it:
// many commands in one write, a line in pieces, over-long lines, NUL bytes.
// Each test waits for the replies it expects; the wait's bound only keeps
// a FIFO gone astray from hanging the run.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "control_fifo.h"

namespace sim {
namespace {

using namespace std::string_literals;

// Plugs readers in as asked, numbered from 1; pulls nothing.
class CountingRack final : public ReaderRack {
public:
    std::vector<PluggedReader> readers;
    std::variant<PluggedReader, Refusal> plug(std::optional<std::string> serial) override
    {
        const int number = int(readers.size()) + 1;
        readers.push_back({number, "/dev/hidraw" + std::to_string(number - 1), serial.value_or("VR")});
        return readers.back();
    }
    std::optional<Refusal> pull(int) override { return Refusal{"nothing is pulled here"}; }
    std::vector<PluggedReader> plugged() const override { return readers; }
};

class ControlFifoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char folder[] = "/tmp/control-fifo-XXXXXX";
        ASSERT_NE(::mkdtemp(folder), nullptr);
        folder_ = folder;
        auto opened = ControlFifo::open(folder_ + "/readers");
        ASSERT_TRUE(std::holds_alternative<std::unique_ptr<ControlFifo>>(opened));
        fifo_ = std::move(std::get<std::unique_ptr<ControlFifo>>(opened));
        ASSERT_EQ(::pipe(replies_), 0);
        repliesFile_ = ::fdopen(replies_[1], "w");
        fifo_->start(rack_, repliesFile_);
        writer_ = ::open((folder_ + "/readers").c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(writer_, 0);
    }
    void TearDown() override
    {
        if (writer_ >= 0) ::close(writer_);
        fifo_.reset();
        if (repliesFile_) std::fclose(repliesFile_);
        if (replies_[0] >= 0) ::close(replies_[0]);
        ::rmdir(folder_.c_str());
    }

    void send(const std::string& text)
    {
        ASSERT_EQ(::write(writer_, text.data(), text.size()), ssize_t(text.size()));
    }
    // The next reply lines, each without its line end.
    std::vector<std::string> replies(size_t count)
    {
        std::vector<std::string> lines;
        while (lines.size() < count) {
            const size_t end = received_.find('\n');
            if (end != std::string::npos) {
                lines.push_back(received_.substr(0, end));
                received_.erase(0, end + 1);
                continue;
            }
            pollfd readable = {replies_[0], POLLIN, 0};
            if (::poll(&readable, 1, 60000) <= 0) break;
            char chunk[256];
            const ssize_t got = ::read(replies_[0], chunk, sizeof chunk);
            if (got <= 0) break;
            received_.append(chunk, size_t(got));
        }
        return lines;
    }

    CountingRack rack_;
    std::string folder_;
    std::unique_ptr<ControlFifo> fifo_;
    int replies_[2] = {-1, -1};
    std::FILE* repliesFile_ = nullptr;
    int writer_ = -1;
    std::string received_;
};

// Several commands in one write are each done, in order.
TEST_F(ControlFifoTest, ManyCommandsInOneWriteAreEachDone)
{
    send("plug\nplug serial=B\n\nlist\n");
    EXPECT_EQ(replies(4), (std::vector<std::string>{"reader-sim: plugged in reader 1: /dev/hidraw0, serial VR",
                                                    "reader-sim: plugged in reader 2: /dev/hidraw1, serial B",
                                                    "reader-sim: reader 1: /dev/hidraw0, serial VR",
                                                    "reader-sim: reader 2: /dev/hidraw1, serial B"}));
}

// A line written in pieces is one command once its end comes.
TEST_F(ControlFifoTest, ALineWrittenInPiecesIsOneCommand)
{
    send("list\npl");
    EXPECT_EQ(replies(1), (std::vector<std::string>{"reader-sim: no reader plugged in"}));
    send("ug seri");
    send("al=PIECES\n");
    EXPECT_EQ(replies(1), (std::vector<std::string>{"reader-sim: plugged in reader 1: /dev/hidraw0, serial PIECES"}));
}

// A line longer than 4096 characters is refused whole, whatever its end
// says, and the next line is read as it is; 4096 characters are a line.
TEST_F(ControlFifoTest, AnOverlongLineIsRefusedWholeAndTheNextIsRead)
{
    send(std::string(5000, ' ') + "plug\n");
    send("list" + std::string(4092, ' ') + "\n");
    EXPECT_EQ(replies(2), (std::vector<std::string>{"reader-sim: a line of more than 4096 characters is no command",
                                                    "reader-sim: no reader plugged in"}));
    EXPECT_TRUE(rack_.readers.empty());
    send(std::string(4097, ' ') + "\nplug\n");
    EXPECT_EQ(replies(2), (std::vector<std::string>{"reader-sim: a line of more than 4096 characters is no command",
                                                    "reader-sim: plugged in reader 1: /dev/hidraw0, serial VR"}));
}

// NUL bytes neither end a reply early nor plug a reader in.
TEST_F(ControlFifoTest, NulBytesAreShownAndRefused)
{
    send("pl\0ug\nplug serial=A\0B\n"s);
    EXPECT_EQ(replies(2),
              (std::vector<std::string>{"reader-sim: unknown command \"pl\\x00ug\"; commands: plug, pull, list, help",
                                        "reader-sim: a serial number holds no NUL byte"}));
    EXPECT_TRUE(rack_.readers.empty());
}

}  // namespace
}  // namespace sim
