// Each recording in this folder replayed over the fake platform against
// the command it was made with: the output and the exit status the user
// saw then, with every recorded request asked and no other. A recording
// from a bug report joins the table with its command and what it must give.
#include <gtest/gtest.h>

#include <cctype>
#include <sstream>

#include "application.h"
#include "fake_platform.h"
#include "replay.h"

namespace {

struct RecordedCommand {
    const char* file;
    std::vector<std::string> args;
    std::string input;  // standard input
    int status;
    std::string out;
    std::string err;
};

class RecordingsTest : public ::testing::TestWithParam<RecordedCommand> {};

TEST_P(RecordingsTest, ReplaysToWhatTheUserSaw)
{
    const RecordedCommand& command = GetParam();
    auto read = sim::readRecordingFile(std::string(RECORDINGS_DIR "/") + command.file);
    ASSERT_TRUE(std::holds_alternative<reader::recording::Recording>(read)) << std::get<std::string>(read);
    sim::Replay replay(std::get<reader::recording::Recording>(std::move(read)), sim::ReplayMatching::Strict);
    reader::platform::FakeHidPlatform fake;
    fake.interfaces = sim::fakeInterfacesFor(replay);

    std::vector<const char*> argv{"corvanectl"};
    for (const std::string& arg : command.args) argv.push_back(arg.c_str());
    std::istringstream in(command.input);
    std::ostringstream out, err;
    corvanectl::Streams streams{in, out, err};
    EXPECT_EQ(corvanectl::run(int(argv.size()), argv.data(), streams, fake), command.status);
    EXPECT_EQ(out.str(), command.out);
    EXPECT_EQ(err.str(), command.err);
    EXPECT_EQ(replay.mismatches(), std::vector<std::string>{});
    EXPECT_EQ(replay.unasked(), std::vector<std::string>{});
}

const RecordedCommand kRecordings[] = {
    {"show.jsonl", {"show"}, "", 0,
     "firmware: VR-1.0.0\nID formats: A\nIC formats (4UID): MFD\nIC formats (7UID): 14H_Forward\nprefix: off\n"
     "mode: dual\nend format: unknown (the reader cannot report it)\n",
     ""},
    {"apply.jsonl", {"apply", "-"}, R"({"id_formats":["A","B13"],"mode":"hf","prefix":true})", 0,
     "configured and verified\n", ""},
    {"data-read.jsonl", {"data", "read"}, "", 0, "0000000000000000000000000000000000000000\n", ""},
    // Pulled out after its second request.
    {"pulled.jsonl", {"show"}, "", 5, "", "corvanectl: /dev/hidraw0: the reader went away while reading the IC formats\n"},
};

INSTANTIATE_TEST_SUITE_P(Recordings, RecordingsTest, ::testing::ValuesIn(kRecordings),
                         [](const ::testing::TestParamInfo<RecordedCommand>& parameter) {
                             std::string name = parameter.param.file;
                             name = name.substr(0, name.find('.'));
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

}  // namespace
