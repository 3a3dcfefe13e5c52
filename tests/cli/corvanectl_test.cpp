/*
 * Runs corvanectl commands inside the test process and checks the exit status and output streams
 * against what simulated readers received and now hold. A test attaches its readers first, and
 * their order fixes the positions and device nodes that the commands then use. The readers outlive
 * a single run, so requests pile up and a later command can pick up what an earlier one left in
 * the device. Faults, deleted nodes and pulled cables are arranged on the bench before or between
 * runs. Two tests go below the command helper: one pulls a reader between listing and opening, the
 * other feeds a stop signal through a pipe.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "corvanectl_fixture.h"
#include "provision/steps.h"
#include "terminal_screen.h"

namespace corvanectl::testing {
namespace {

using ::testing::AnyOf;
using ::testing::HasSubstr;
using ::testing::Not;

// Settings no fresh virtual reader holds, and their names.
sim::ReaderSettings distinctSettings()
{
    sim::ReaderSettings settings;
    // In the names the command uses these are V and B13 for ID, MFL and MFD for IC, and
    // 14H_Reverse for IC7. Order counts: the tests compare the lists element by element.
    settings.idFormats = {3, 5};
    settings.icFormats = {7, 1};
    settings.ic7Formats = {2};
    // The command line and the JSON call this field the prefix: 1 is shown as true and is what
    // "--prefix on" writes.
    settings.enter = 1;
    // 1 is lf and 2 is hf in the command's words.
    settings.mode = 2;
    settings.version = "VR-2.3.4";
    return settings;
}

TEST_F(CorvanectlTest, ListWithNoReaderSaysSoAndSucceeds)
{
    const Ran run = corvanectl({"list"});
    EXPECT_EQ(run.status, 0);
    EXPECT_THAT(run.out, HasSubstr("No reader attached."));
    // ... and how to find out why, in what the package installs (its
    // manual page), not in a README it does not.
    EXPECT_THAT(run.out, HasSubstr("`corvanectl doctor` tells why none is found (see also PERMISSIONS in "
                                   "`man corvanectl`)"));
    // The same empty bench is a failure for show, which needs a reader to talk to, while list has
    // answered its question by finding none.
    const Ran show = corvanectl({"show"});
    EXPECT_EQ(show.status, 2);
    EXPECT_THAT(show.err, HasSubstr("(see also PERMISSIONS in `man corvanectl`)"));
    // Both streams are joined because list writes its hint to standard output and show writes its
    // hint to standard error.
    for (const Ran* pointer : {&run, &show}) EXPECT_THAT(pointer->out + pointer->err, Not(HasSubstr("README")));
    const Ran json = corvanectl({"list", "--json"});
    EXPECT_EQ(json.status, 0);
    // With no reader the JSON is still an array, so a script can loop over it without a special
    // case.
    EXPECT_EQ(json.json(), nlohmann::json::array());
}

TEST_F(CorvanectlTest, ListShowsEachReaderWithItsNodeSerialAndAccess)
{
    attach({}, "A100");
    attach({}, "");
    attach({}, "C300");
    // Another HID device is no reader.
    sim::DeviceSpec keyboard;
    keyboard.vendorId = 0x046D;
    keyboard.productId = 0xC31C;
    // This goes straight to the bench and not through attach(), so it has no entry in readers_ or
    // numbers_. The list below must still hold three entries, not four.
    bench_.add(keyboard);

    const Ran run = corvanectl({"list", "--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    const nlohmann::json list = run.json();
    // An assertion and not an expectation, because the lines below index into the array and would
    // go past its end if a reader were absent.
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0]["path"], "/dev/hidraw0");
    EXPECT_EQ(list[0]["serial"], "A100");
    // A reader without a serial number is reported as null, which a script can tell from any real
    // text.
    EXPECT_TRUE(list[1]["serial"].is_null());
    EXPECT_EQ(list[2]["path"], "/dev/hidraw2");
    EXPECT_EQ(list[2]["serial"], "C300");
    for (const auto& entry : list) EXPECT_EQ(entry["accessible"], true);

    // The list for people counts from 1 while the JSON array counts from 0, so the reader at
    // list[2] is printed as number 3. That printed number is the position --reader takes.
    const Ran human = corvanectl({"list"});
    EXPECT_THAT(human.out, HasSubstr("1  /dev/hidraw0  serial A100"));
    EXPECT_THAT(human.out, HasSubstr("3  /dev/hidraw2  serial C300  release "));
    // "version" is the firmware's text, which show prints; list has the USB release.
    EXPECT_THAT(human.out, Not(HasSubstr("version")));
}

TEST_F(CorvanectlTest, ShowReadsEverySettingByName)
{
    sim::ReaderSettings settings = distinctSettings();
    settings.idFormats = {3, 9};  // 9 has no name in the table: shown as its number
    attach(settings);

    const Ran run = corvanectl({"show", "--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    const nlohmann::json shown = run.json();
    EXPECT_EQ(shown["version"], "VR-2.3.4");
    // A code without a name is still given as text, "9" and not 9, so the elements of the array
    // are all strings. The order is the one the reader holds.
    EXPECT_EQ(shown["id_formats"], nlohmann::json({"V", "9"}));
    EXPECT_EQ(shown["ic_formats"], nlohmann::json({"MFL", "MFD"}));
    EXPECT_EQ(shown["ic7_formats"], nlohmann::json({"14H_Reverse"}));
    EXPECT_EQ(shown["prefix"], true);
    EXPECT_EQ(shown["mode"], "hf");
    // The older command set is read on request; without --lf the key is absent, not null.
    EXPECT_FALSE(shown.contains("lf"));

    const Ran human = corvanectl({"show"});
    EXPECT_THAT(human.out, HasSubstr("firmware: VR-2.3.4\n"));
    EXPECT_THAT(human.out, HasSubstr("ID formats: V, 9\n"));
    EXPECT_THAT(human.out, HasSubstr("mode: hf\n"));
}

TEST_F(CorvanectlTest, ShowLfAddsTheOlderCommandSet)
{
    sim::ReaderSettings settings = distinctSettings();
    // Twenty bytes is the exact size of the data block. Each 0xAB prints as "ab", which gives the
    // 40 hex digits expected below.
    settings.block = std::vector<uint8_t>(20, 0xAB);
    attach(settings);
    const Ran run = corvanectl({"show", "--lf", "--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    const nlohmann::json lf = run.json()["lf"];
    EXPECT_EQ(lf["version"], "VR-2.3.4");
    // The older set reports one ID format, not a list: 3 is the first of the codes 3 and 5 held
    // here. In the JSON it stays a bare number, while the output for people below turns it into V.
    EXPECT_EQ(lf["id_format"], 3);
    EXPECT_EQ(lf["mode"], 2);
    EXPECT_EQ(lf["data"], "abababababababababababababababababababab");

    // For people the older set's codes by the names of the same lists.
    const Ran human = corvanectl({"show", "--lf"});
    for (const char* line : {"LF firmware: VR-2.3.4\n", "LF ID format: V\n", "LF IC format: MFL\n",
                             "LF IC2 format: 14H_Reverse\n", "LF mode: hf\n"})
        EXPECT_THAT(human.out, HasSubstr(line));
}

TEST_F(CorvanectlTest, ShowsAnEmptyVersionText)
{
    sim::ReaderSettings settings;
    settings.version = "";
    attach(settings);
    // An answer without any text is a valid answer: the run succeeds and the version is an empty
    // string, neither null nor an error.
    const Ran run = corvanectl({"show", "--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.json()["version"], "");
}

// A reader whose version text is not UTF-8 and carries a terminal escape,
// behind a serial number that does too.
TEST_F(CorvanectlTest, TextFromTheReaderCannotBreakJsonOrTheTerminal)
{
    sim::ReaderSettings settings;
    // The escape up to \x07 is a sequence that sets a terminal's window title. 0xFF can never
    // occur in UTF-8, and 0xC3 opens a two-byte character that the end of the text cuts off, so
    // both kinds of broken input are covered.
    settings.version = "VR\x1B]0;owned\x07\xFF\xC3";
    // ESC [2J clears the screen when a terminal receives it raw.
    attach(settings, "S\x1B[2J1");

    const Ran json = corvanectl({"show", "--json"});
    ASSERT_EQ(json.status, 0) << json.err;
    // JSON has its own escapes for control characters, so ESC and BEL come back unchanged after
    // parsing. The two bytes that are not UTF-8 have no JSON form, and each becomes one U+FFFD.
    EXPECT_EQ(json.json()["version"], "VR\x1B]0;owned\x07\uFFFD\uFFFD");
    const Ran list = corvanectl({"list", "--json"});
    ASSERT_EQ(list.status, 0) << list.err;
    EXPECT_EQ(list.json()[0]["serial"], "S\x1B[2J1");

    const Ran human = corvanectl({"show"});
    ASSERT_EQ(human.status, 0) << human.err;
    // For people the same bytes are spelled out as visible \x text. Nothing is replaced here, so a
    // reader's exact bytes can still be told from this line.
    EXPECT_THAT(human.out, HasSubstr("firmware: VR\\x1B]0;owned\\x07\\xFF\\xC3\n"));
    const Ran listed = corvanectl({"list"});
    EXPECT_THAT(listed.out, HasSubstr("serial S\\x1B[2J1 "));
    const Ran all = corvanectl({"--all", "show"});
    EXPECT_THAT(all.out, HasSubstr("(serial S\\x1B[2J1)"));
    // Three commands print reader text by different routes: show, the list, and the heading line
    // of --all. The whole output of each is searched, so a raw byte anywhere in it fails the test.
    for (const Ran* run : {&human, &listed, &all}) {
        EXPECT_EQ(run->out.find('\x1B'), std::string::npos) << run->out;
        EXPECT_EQ(run->out.find('\x07'), std::string::npos) << run->out;
    }
}

TEST_F(CorvanectlTest, SetWritesExactlyTheGivenSettingsAndVerifies)
{
    sim::VirtualReader& virtualReader = attach();
    // Names match in any case, blanks around commas are skipped, and a code may stand in for a
    // name. So "a, b13,10h" becomes 1, 5, 8 and "14h17d_forward,2" becomes 3, 2, in the order
    // given.
    const Ran run = corvanectl({"set", "--id-formats", "a, b13,10h", "--ic-formats", "mfl,8H_REVERSE",
                                "--ic7-formats", "14h17d_forward,2", "--mode", "LF", "--prefix", "on"});
    ASSERT_EQ(run.status, 0) << run.err;
    // The check reads the simulator's own state and not the command's output, so a value that was
    // reported but never stored would show up.
    const sim::ReaderSettings held = virtualReader.settings();
    EXPECT_EQ(held.idFormats, (std::vector<uint8_t>{1, 5, 8}));
    EXPECT_EQ(held.icFormats, (std::vector<uint8_t>{7, 5}));
    EXPECT_EQ(held.ic7Formats, (std::vector<uint8_t>{3, 2}));
    EXPECT_EQ(held.mode, 1);
    EXPECT_EQ(held.enter, 1);
}

TEST_F(CorvanectlTest, SetSendsOnlyWhatIsGiven)
{
    sim::VirtualReader& virtualReader = attach();
    ASSERT_EQ(corvanectl({"set", "--mode", "hf"}).status, 0);
    // 0x0A writes the mode and 0x0B reads it. The other settings cause no traffic, not even a
    // read.
    EXPECT_EQ(commandsReceived(virtualReader), (std::vector<int>{0x0A, 0x0B}));  // set, read back
    ASSERT_EQ(corvanectl({"set", "--prefix", "off", "--no-verify"}).status, 0);
    // Requests add up across runs, so the list still begins with the two from above. The second
    // run adds 0x06 alone: --no-verify leaves out the read that would follow.
    EXPECT_EQ(commandsReceived(virtualReader), (std::vector<int>{0x0A, 0x0B, 0x06}));
}

// set writes the end format through the older set alone; show cannot read
// it and says so.
TEST_F(CorvanectlTest, SetWritesTheEndFormatAndShowNamesItUnknown)
{
    sim::VirtualReader& virtualReader = attach();
    const Ran run = corvanectl({"set", "--end-format", "5"});
    ASSERT_EQ(run.status, 0) << run.err;
    // The whole output is compared: the usual "configured and verified" would claim a check that
    // cannot be made for this setting.
    EXPECT_EQ(run.out, "configured; the end format written; the reader cannot report it\n");
    EXPECT_EQ(virtualReader.settings().endFormat, 5);
    // A single request: with no way to read the end format, no read back follows the write even
    // though --no-verify was not given.
    EXPECT_EQ(commandsReceived(virtualReader), (std::vector<int>{0x21}));

    const Ran human = corvanectl({"show"});
    EXPECT_THAT(human.out, HasSubstr("\nend format: unknown (the reader cannot report it)\n"));
    const Ran json = corvanectl({"show", "--json"});
    ASSERT_EQ(json.status, 0) << json.err;
    // Indexing a missing key in this JSON type adds it with the value null, so the null check
    // below would pass without the key. Its presence has to be tested first.
    ASSERT_TRUE(json.json().contains("end_format"));
    EXPECT_TRUE(json.json()["end_format"].is_null());
}

TEST_F(CorvanectlTest, ShowJsonAppliedToAnotherReaderCopiesItsSettings)
{
    attach(distinctSettings(), "SOURCE");
    sim::VirtualReader& target = attach({}, "TARGET");
    // Adding --lf puts a nested "lf" object into the output. It and "version" are keys apply must
    // accept without writing them, since its input here is exactly what show printed.
    const Ran shown = corvanectl({"--reader", "SOURCE", "show", "--json", "--lf"});
    ASSERT_EQ(shown.status, 0) << shown.err;

    // The "-" makes apply read the profile from standard input. The target is named by position
    // here and the source by serial above, and --reader works on either side of the command.
    const Ran applied = corvanectl({"apply", "-", "--reader", "2"}, shown.out);
    ASSERT_EQ(applied.status, 0) << applied.err;
    sim::ReaderSettings expected = distinctSettings();
    const sim::ReaderSettings held = target.settings();
    EXPECT_EQ(held.idFormats, expected.idFormats);
    EXPECT_EQ(held.icFormats, expected.icFormats);
    EXPECT_EQ(held.ic7Formats, expected.ic7Formats);
    EXPECT_EQ(held.enter, expected.enter);
    EXPECT_EQ(held.mode, expected.mode);
    EXPECT_EQ(held.version, "VR-1.0.0");  // the version is not a setting
    // The end format shown as unknown is not written.
    const std::vector<int> received = commandsReceived(target);
    EXPECT_EQ(std::count(received.begin(), received.end(), 0x21), 0);
}

TEST_F(CorvanectlTest, ApplyFromAFileTakesAnySubset)
{
    sim::VirtualReader& virtualReader = attach();
    // TempDir() ends with a path separator, so the file name can be appended directly.
    const std::string path = ::testing::TempDir() + "corvanectl_profile.json";
    FILE* file = std::fopen(path.c_str(), "w");
    ASSERT_NE(file, nullptr);
    // A list may mix names and codes: MFV stands for 3 and the bare 6 is taken as it is, which
    // gives the list 3, 6.
    std::fputs("{\"mode\": \"lf\", \"ic_formats\": [\"MFV\", 6]}", file);
    std::fclose(file);
    ASSERT_EQ(corvanectl({"apply", path}).status, 0);
    EXPECT_EQ(virtualReader.settings().icFormats, (std::vector<uint8_t>{3, 6}));
    EXPECT_EQ(virtualReader.settings().mode, 1);
    // Writes come first, 0x02 for the IC formats and 0x0A for the mode, then the reads 0x03 and
    // 0x0B in the same order. The order is the program's own: the file names the mode first.
    EXPECT_EQ(commandsReceived(virtualReader), (std::vector<int>{0x02, 0x0A, 0x03, 0x0B}));
    std::remove(path.c_str());
}

// One refused command line. The arguments leave out the program name, which the helper adds, and
// the message is a fragment to be found, not the full output.
struct BadInput {
    const char* name;
    std::vector<std::string> args;
    std::string input;
    std::string message;
};

TEST_F(CorvanectlTest, BadInputIsRefusedWithAMessageAndNothingSent)
{
    // With a reader attached none of these commands can fail for lack of one, so status 1 comes
    // from the input. It also gives the final check a device that would have recorded any request.
    sim::VirtualReader& virtualReader = attach();
    // Several rows sit right at a limit. 38 digits are 19 bytes, one short of the block; 39 digits
    // and a "g" have the right length, so the bad digit is what is refused. 4294967295 is the
    // largest unsigned 32-bit number, and 9223372036854775807 the largest signed 64-bit number,
    // one more than the ledger accepts. Where a message ends in a line break, the text after the
    // value is pinned too.
    const BadInput cases[] = {
        {"unknown name", {"set", "--id-formats", "A,Q"}, "", "unknown format 'Q'; valid names for --id-formats: A, R, V"},
        {"name of another table", {"set", "--ic-formats", "B13"}, "", "'B13' is a format of --id-formats"},
        {"code above the table", {"set", "--ic7-formats", "5"}, "", "unknown format '5'"},
        {"too many codes", {"set", "--ic7-formats", "1,2,3,4,1"}, "", "5 formats, but the reader takes at most 4"},
        {"empty list", {"set", "--id-formats", ""}, "", "the list is empty"},
        {"empty name", {"set", "--id-formats", "A,,V"}, "", "an empty name"},
        {"mode word", {"set", "--mode", "both"}, "", "'both' is not one of: lf, hf, dual"},
        {"prefix word", {"set", "--prefix", "yes"}, "", "'yes' is not one of: on, off"},
        {"end format above a byte", {"set", "--end-format", "256"}, "", "corvanectl: --end-format must be at most 255, not 256\n"},
        {"end format in a profile above a byte", {"apply", "-"}, "{\"end_format\": 256}",
         "key \"end_format\": expected a code from 0 to 255 or null, got 256"},
        {"end format in a profile as text", {"apply", "-"}, "{\"end_format\": \"7\"}",
         "key \"end_format\": expected a code from 0 to 255 or null, got \"7\""},
        {"nothing to set", {"set"}, "", "nothing to set"},
        {"malformed profile", {"apply", "-"}, "{\n  \"mode\": \"lf\",\n  \"prefix\" true\n}", "line 3"},
        {"place of a stray character", {"apply", "-"}, "{\n  @}", "standard input, line 2, column 3: not valid JSON"},
        {"number beyond any type", {"apply", "-"}, "{\"id_formats\": [1e400]}", "not valid JSON"},
        {"unknown key", {"apply", "-"}, "{\"mode\": \"lf\", \"beep\": true}", "unknown key \"beep\""},
        {"key given twice", {"apply", "-"}, "{\"mode\": \"lf\",\n \"lf\": {\"mode\": 1},\n \"mode\": \"hf\"}", "key \"mode\" is given twice"},
        {"wrong type", {"apply", "-"}, "{\"prefix\": \"on\"}", "key \"prefix\": expected true or false, got string"},
        {"list of wrong type", {"apply", "-"}, "{\"id_formats\": \"A\"}", "key \"id_formats\": expected an array"},
        {"format in profile", {"apply", "-"}, "{\"ic7_formats\": [\"MFD\"]}", "'MFD' is a format of --ic-formats"},
        {"empty profile", {"apply", "-"}, "{\"version\": \"x\"}", "holds no setting"},
        {"profile not an object", {"apply", "-"}, "[1]", "must be a JSON object"},
        {"missing file", {"apply", "/nonexistent/profile.json"}, "", "profile.json: cannot be read: no such file or directory"},
        {"profile that is a folder", {"apply", "/"}, "", "/: cannot be read: is a directory"},
        {"profile without end", {"apply", "/dev/zero"}, "", "larger than 1 MiB"},
        {"empty reader text", {"--reader", "", "show"}, "", "an empty text names no reader"},
        {"short data block", {"data", "write", std::string(38, '0')}, "", "19 bytes given; the data block takes exactly 20"},
        {"not hex", {"data", "write", std::string(39, '0') + "g"}, "", "'g' is not a hex digit"},
        {"odd hex", {"raw", "send", "01a"}, "", "an odd number of hex digits"},
        {"unknown option", {"show", "--colour"}, "", "--colour"},
        {"reader and all", {"--reader", "1", "--all", "show"}, "", "excludes"},
        {"no command", {}, "", "which command? one of: list, show, set, apply, data, raw, scan, doctor, ledger\n"},
        {"options without a command", {"--json", "-v"}, "", "which command? one of: list,"},
        {"format named twice", {"set", "--id-formats", "A,V,a"}, "", "--id-formats: the format A is named twice"},
        {"format by name and code", {"set", "--ic-formats", "MFD,1"}, "", "the format MFD is named twice"},
        {"format twice in a profile", {"apply", "-"}, "{\"id_formats\": [\"V\", 3]}", "key \"id_formats\": the format V is named twice"},
        {"number above the list's codes", {"apply", "-"}, "{\"id_formats\": [\"10\"]}", "unknown format '10'"},
        {"mistyped command", {"shwo"}, "", "unknown command 'shwo'; the commands, the closest first: show, set, raw, scan, list, data, apply, doctor, ledger"},
        {"mistyped after options", {"-r", "2", "--json", "daat"}, "", "unknown command 'daat'; the commands, the closest first: data,"},
        {"data without its command", {"data"}, "", "data needs one of its commands: read, write"},
        {"raw without its command", {"--all", "raw"}, "", "raw needs one of its commands: send, get"},
        // Every number option in the program's words, not CLI11's. scan names
        // no reader there is, so that a value let through ends it at once.
        {"count below one", {"--reader", "9", "scan", "--count", "0"}, "", "corvanectl: --count must be at least 1, not 0\n"},
        {"count that is no number", {"--reader", "9", "scan", "--count", "x"}, "", "corvanectl: --count must be a whole number, not x\n"},
        {"count beyond the counter", {"--reader", "9", "scan", "--count", "99999999999999999999"}, "",
         "corvanectl: --count must be at most 4294967295, not 99999999999999999999\n"},
        {"fraction of a card", {"--reader", "9", "scan", "--count", "1.5"}, "", "--count must be a whole number, not 1.5"},
        {"timeout below zero", {"--reader", "9", "scan", "--timeout", "-1"}, "", "corvanectl: --timeout must be at least 0, not -1\n"},
        {"timeout that is no number", {"--reader", "9", "scan", "--timeout", "soon"}, "",
         "corvanectl: --timeout must be a number of seconds, not soon\n"},
        {"timeout beyond the clock", {"--reader", "9", "scan", "--timeout", "1e400"}, "",
         "corvanectl: --timeout must be at most 1000000000, not 1e400\n"},
        {"timeout not a number", {"--reader", "9", "scan", "--timeout", "nan"}, "", "--timeout must be a number of seconds, not nan"},
        {"report id above a byte", {"raw", "get", "--report-id", "256"}, "",
         "corvanectl: --report-id must be at most 255, not 256\n"},
        {"report id below zero", {"raw", "get", "--report-id", "-1"}, "", "--report-id must be at least 0, not -1"},
        {"asset number below zero", {"apply", "-", "--ledger", "unused.sqlite", "--asset-number", "-1"}, "",
         "corvanectl: --asset-number must be at least 0, not -1\n"},
        {"asset number the ledger cannot hand out",
         {"apply", "-", "--ledger", "unused.sqlite", "--asset-number", "9223372036854775807"}, "",
         "--asset-number must be at most 9223372036854775806, not 9223372036854775807"},
        {"reconnect wait that is no number", {"apply", "-", "--ledger", "unused.sqlite", "--reconnect-wait", "long"}, "",
         "corvanectl: --reconnect-wait must be a number of seconds, not long\n"},
        {"reconnect wait below zero", {"apply", "-", "--ledger", "unused.sqlite", "--reconnect-wait", "-1"}, "",
         "corvanectl: --reconnect-wait must be at least 0, not -1\n"},
        {"reconnect wait beyond a day", {"apply", "-", "--ledger", "unused.sqlite", "--reconnect-wait", "86401"}, "",
         "corvanectl: --reconnect-wait must be at most 86400, not 86401\n"},
        {"reconnect wait not a number", {"apply", "-", "--ledger", "unused.sqlite", "--reconnect-wait", "nan"}, "",
         "--reconnect-wait must be a number of seconds, not nan"},
    };
    for (const BadInput& bad : cases) {
        SCOPED_TRACE(bad.name);
        const Ran run = corvanectl(bad.args, bad.input);
        EXPECT_EQ(run.status, 1);
        // The two streams are searched as one text, so a row does not depend on which of them
        // carries the message.
        EXPECT_THAT(run.err + run.out, HasSubstr(bad.message));
        // Exceptions of the JSON library begin their text with this marker. Finding it would mean
        // that the library's wording reached the user in place of the program's own.
        EXPECT_THAT(run.err, Not(HasSubstr("json.exception")));
        // These phrases are the argument parser's wording for a bad number; the options are meant
        // to answer in the program's words.
        EXPECT_THAT(run.err, Not(AnyOf(HasSubstr("not in range"), HasSubstr("Could not convert"))));
    }
    // The request log is not emptied between rows, so one check after the loop covers them all.
    EXPECT_TRUE(virtualReader.requests().empty());
}

TEST_F(CorvanectlTest, NoReaderIsStatusTwo)
{
    const Ran run = corvanectl({"show"});
    EXPECT_EQ(run.status, 2);
    EXPECT_THAT(run.err, HasSubstr("no reader attached"));
    EXPECT_THAT(run.err, HasSubstr("corvanectl doctor"));
    // From here a reader is there but the text given does not fit it. The status stays 2 and only
    // the message tells the two situations apart.
    attach({}, "HERE");
    const Ran unmatched = corvanectl({"--reader", "ELSEWHERE", "show"});
    EXPECT_EQ(unmatched.status, 2);
    EXPECT_THAT(unmatched.err, HasSubstr("no reader matches 'ELSEWHERE'"));
}

TEST_F(CorvanectlTest, AReaderThatCannotBeOpenedIsStatusThreeWithTheUdevRule)
{
    sim::VirtualReader& virtualReader = attach();
    // Its node is gone while udev still lists it: opening it fails.
    ASSERT_EQ(::unlink((bench_.root() + "/dev/hidraw0").c_str()), 0);
    // The list comes from udev and not from opening nodes, so the reader still has its entry and
    // is marked as not accessible.
    const Ran listed = corvanectl({"list", "--json"});
    EXPECT_EQ(listed.json()[0]["accessible"], false);
    const Ran run = corvanectl({"show"});
    EXPECT_EQ(run.status, 3);
    // The message names the udev rule file, since access rights are the usual cause of a reader
    // that is listed but cannot be opened.
    EXPECT_THAT(run.err, HasSubstr("70-rfid-reader.rules"));
    EXPECT_TRUE(virtualReader.requests().empty());
}

TEST_F(CorvanectlTest, FaultsOfTheReaderGiveTheirStatus)
{
    struct Case {
        sim::ReaderFault fault;
        std::vector<std::string> args;
        int status;
    };
    // Status 4 is for a reader that answered, but with a refusal or a wrong frame. Status 5 is for
    // a transfer that did not get through at all. Read and write commands are mixed, because both
    // must map a fault to the same status.
    const Case cases[] = {
        {sim::ReaderFault::Refusal, {"set", "--mode", "lf"}, 4},
        {sim::ReaderFault::WrongCheckByte, {"show"}, 4},
        {sim::ReaderFault::OtherResponseCode, {"data", "read"}, 4},
        {sim::ReaderFault::FailingTransfer, {"show"}, 5},
        {sim::ReaderFault::Unplugged, {"set", "--prefix", "on"}, 5},
    };
    // One reader serves all rows, and setFault() gives it the next fault before each run.
    sim::VirtualReader& virtualReader = attach();
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        virtualReader.setFault(c.fault);
        const Ran run = corvanectl(c.args);
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_FALSE(run.err.empty());
    }
}

TEST_F(CorvanectlTest, SettingsThatDoNotReadBackAreStatusFour)
{
    sim::VirtualReader& virtualReader = attach();
    // The reader acknowledges, but answers every read with its old list.
    virtualReader.setRawAnswer({0xA5, 0x80 | 0x08, 0x01, 0x00, 0x88, 0x5A});
    const Ran run = corvanectl({"set", "--ic7-formats", "14H_Forward"});
    EXPECT_EQ(run.status, 4);
}

TEST_F(CorvanectlTest, SeveralReadersAndNoneChosenIsStatusSix)
{
    attachMany(3);
    const Ran run = corvanectl({"set", "--mode", "hf"});
    EXPECT_EQ(run.status, 6);
    EXPECT_THAT(run.err, HasSubstr("3 readers are attached; choose one with --reader or all with --all:"));
    EXPECT_THAT(run.err, HasSubstr("/dev/hidraw2  serial SN3"));
    // An ambiguous choice is settled before any traffic: no reader is written to on a guess, not
    // even the first.
    for (size_t i = 0; i < 3; ++i) EXPECT_TRUE(reader(i).requests().empty());
    // Commands that do not talk to one particular reader are not held up by the choice.
    EXPECT_EQ(corvanectl({"list"}).status, 0);

    // scan reads one reader only, so it offers no --all.
    const Ran scan = corvanectl({"scan", "--layout", "us"});
    EXPECT_EQ(scan.status, 6);
    EXPECT_THAT(scan.err, HasSubstr("3 readers are attached; choose one with --reader:\n"));
}

TEST_F(CorvanectlTest, ReaderIsChosenByPositionNodeSysfsPathOrSerial)
{
    attachMany(3);
    // The sysfs path depends on how the bench builds its tree, so it is asked from the list and
    // not written out here.
    const std::string syspath = corvanectl({"list", "--json"}).json()[2]["syspath"];
    // Each text is paired with an index into readers_, which counts from 0. Position "2" is
    // therefore index 1, while hidraw1 is index 1 because nodes count from 0 themselves.
    const std::pair<std::string, size_t> selectors[] = {
        {"2", 1}, {"/dev/hidraw0", 0}, {"hidraw1", 1}, {syspath, 2}, {"SN1", 0}};
    for (const auto& [selector, chosen] : selectors) {
        SCOPED_TRACE(selector);
        // The logs grow from one selector to the next, so what matters is whether a log got longer
        // during this run and not whether it is empty.
        std::vector<size_t> before;
        for (size_t i = 0; i < 3; ++i) before.push_back(reader(i).requests().size());
        ASSERT_EQ(corvanectl({"--reader", selector, "set", "--mode", "lf", "--no-verify"}).status, 0);
        for (size_t i = 0; i < 3; ++i)
            EXPECT_EQ(reader(i).requests().size() > before[i], i == chosen) << "reader " << i;
    }
}

// Serials are often all digits, and cheap readers share one: a --reader
// text that fits more than one reader chooses none, and a serial that
// looks like a number or a path is still a serial.
TEST_F(CorvanectlTest, ReaderTextThatFitsSeveralReadersChoosesNone)
{
    // Positions run from 1 to 6 in this order. Serial "2" therefore sits at position 1, and
    // position 2 belongs to the reader with serial "0001"; that clash is what makes the text "2"
    // ambiguous.
    for (const char* serial : {"2", "0001", "12345678", "TWIN", "TWIN", "/dev/A7"}) attach({}, serial);
    constexpr int kNone = -1;
    const std::pair<std::string, int> selectors[] = {
        {"0001", 1},      // leading zeros: no position, the serial
        {"12345678", 2},  // no such position: the serial
        {"3", 2},         // the position, no serial "3"
        {"2", kNone},     // position 2 is one reader, serial "2" another
        {"TWIN", kNone},  // two readers share the serial
        {"hidraw4", 4},
        {"/dev/A7", 5},   // a serial that looks like a node
    };
    for (const auto& [selector, chosen] : selectors) {
        SCOPED_TRACE(selector);
        std::vector<size_t> before;
        for (size_t i = 0; i < readers_.size(); ++i) before.push_back(reader(i).requests().size());
        const Ran run = corvanectl({"--reader", selector, "set", "--mode", "lf", "--no-verify"});
        // A text that fits several readers gives the same status 6 as several readers with no
        // --reader at all: in both cases the user has to choose.
        EXPECT_EQ(run.status, chosen == kNone ? 6 : 0) << run.err;
        if (chosen == kNone) {
            EXPECT_THAT(run.err, HasSubstr("fits several readers"));
        }
        // The index is cast to a signed type so that it can be compared with kNone. No index
        // equals -1, so for an ambiguous text the loop demands that every log stayed as it was.
        for (size_t i = 0; i < readers_.size(); ++i)
            EXPECT_EQ(reader(i).requests().size() > before[i], int(i) == chosen) << "reader " << i;
    }
}

TEST_F(CorvanectlTest, DataBlockAndRawReportsRoundTrip)
{
    sim::VirtualReader& virtualReader = attach();
    const std::string block = "00112233445566778899aabbccddeeff01020304";
    ASSERT_EQ(corvanectl({"data", "write", block}).status, 0);
    // The last of the 20 bytes is the one lost first if the block were sent short or shifted.
    EXPECT_EQ(virtualReader.settings().block[19], 0x04);
    const Ran read = corvanectl({"data", "read", "--json"});
    ASSERT_EQ(read.status, 0) << read.err;
    EXPECT_EQ(read.json()["data"], block);

    ASSERT_EQ(corvanectl({"raw", "send", "01 a5 01 00 01 5a"}).status, 0);  // the version request
    // The two runs share nothing but the device. The first leaves its request there, and this one,
    // a separate run of the program, fetches the answer.
    const Ran got = corvanectl({"raw", "get", "--json"});
    ASSERT_EQ(got.status, 0) << got.err;
    // 01 is the report id, a5 opens the frame, 81 is command 01 with the top bit set to mark an
    // answer, and 08 matches the eight characters of "VR-1.0.0".
    EXPECT_EQ(std::string(got.json()["report"]).substr(0, 8), "01a58108");
}

// data read shows the block as text too when it is text (an asset number
// is ASCII digits), zero bytes after the text being padding.
TEST_F(CorvanectlTest, DataReadShowsTheBlockAsTextWhenItIsText)
{
    // A row without text expects the hex alone. "c3a9" is a proper UTF-8 character and still does
    // not count, so only ASCII does, and a zero byte is padding only if nothing but zeros follows
    // it.
    const struct {
        const char* name;
        std::string block;  // 20 bytes as hex
        std::optional<std::string> text;
    } cases[] = {
        {"asset number", "3030303030303030303030303030303031303432", "00000000000000001042"},
        {"text padded with zeros", "48454c4c4f20776f726c64" + std::string(18, '0'), "HELLO world"},
        {"all zeros", std::string(40, '0'), std::nullopt},
        {"zero inside", "4142004344" + std::string(30, '0'), std::nullopt},
        {"control character", "1b5b324a" + std::string(32, '0'), std::nullopt},
        {"bytes above ASCII", "c3a9" + std::string(36, '0'), std::nullopt},
    };
    sim::VirtualReader& virtualReader = attach();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes;
        for (size_t i = 0; i < c.block.size(); i += 2) bytes.push_back(uint8_t(std::stoi(c.block.substr(i, 2), nullptr, 16)));
        // setSettings() takes a full set, so the current one is fetched and just its block is
        // exchanged.
        sim::ReaderSettings settings = virtualReader.settings();
        settings.block = bytes;
        virtualReader.setSettings(settings);
        const Ran read = corvanectl({"data", "read"});
        ASSERT_EQ(read.status, 0) << read.err;
        // The text follows the hex after two blanks and in quotes. Comparing the full line also
        // proves that nothing is added when the block is not text.
        EXPECT_EQ(read.out, c.block + (c.text ? "  \"" + *c.text + "\"" : "") + "\n");
        const Ran json = corvanectl({"--json", "data", "read"});
        ASSERT_EQ(json.status, 0) << json.err;
        EXPECT_EQ(json.json()["data"], c.block);
        // The key is absent when the block is not text. The comparison below cannot show that,
        // since its default for a missing key is the same empty string.
        EXPECT_EQ(json.json().contains("text"), c.text.has_value());
        EXPECT_EQ(json.json().value("text", ""), c.text.value_or(""));
    }
}

// A reader with short feature reports: a raw report longer than they are
// would go out cut off, so it is refused with nothing sent.
TEST_F(CorvanectlTest, RawSendLongerThanTheReadersReportIsRefused)
{
    // The reader is built here and not through attach(), which has no parameter for the report
    // length.
    sim::VirtualReader virtualReader;
    sim::DeviceSpec shortReports;
    // The report id counts towards this length: the nine bytes sent at the end of the test include
    // the leading 01 and just fit, and the ten bytes tried first are one too many.
    shortReports.featureLength = 9;
    shortReports.reader = &virtualReader;
    bench_.add(shortReports);

    const Ran tooLong = corvanectl({"raw", "send", "01 a5 01 00 01 5a 00 00 00 ff"});
    // The length is treated as bad input, status 1, and not as a failed transfer, which would be
    // 5.
    EXPECT_EQ(tooLong.status, 1);
    EXPECT_THAT(tooLong.err, HasSubstr("sending the report"));
    EXPECT_TRUE(virtualReader.requests().empty());
    EXPECT_EQ(corvanectl({"raw", "send", "01 a5 01 00 01 5a 00 00 00"}).status, 0);
    EXPECT_EQ(virtualReader.requests().size(), 1u);
}

TEST_F(CorvanectlTest, VerboseShowsFramesAndTheSearchReadably)
{
    attach();
    const Ran run = corvanectl({"-v", "show"});
    ASSERT_EQ(run.status, 0);
    // The arrow to the right marks bytes sent and the one to the left bytes received. Both start
    // with the report id, and the node in front tells readers apart.
    EXPECT_THAT(run.err, HasSubstr("/dev/hidraw0: → 01 a5 01 00 01 5a"));
    EXPECT_THAT(run.err, HasSubstr("/dev/hidraw0: ← 01 a5 81 08"));
    EXPECT_THAT(run.err, HasSubstr("search: chose /sys/devices/"));
    EXPECT_THAT(run.err, Not(HasSubstr("\xC9\xE8\xB1\xB8")));  // no GBK trace bytes
    // The trace stays on standard error, so output that is piped or parsed does not change with
    // -v.
    EXPECT_THAT(run.out, Not(HasSubstr("→")));
}

TEST_F(CorvanectlTest, AllConfiguresSixteenReadersInParallel)
{
    attachMany(16);
    const Ran run = corvanectl({"--all", "--json", "set", "--id-formats", "S", "--mode", "hf"});
    ASSERT_EQ(run.status, 0) << run;
    const nlohmann::json results = run.json();
    ASSERT_EQ(results.size(), 16u) << run;
    // The readers are worked on in parallel, but results come in list order, so entry i can be
    // held against reader i. S is code 7 and hf is code 2.
    for (size_t i = 0; i < 16; ++i) {
        EXPECT_EQ(results[i]["ok"], true) << results[i];
        EXPECT_EQ(results[i]["serial"], "SN" + std::to_string(i + 1));
        EXPECT_EQ(reader(i).settings().idFormats, (std::vector<uint8_t>{7}));
        EXPECT_EQ(reader(i).settings().mode, 2);
    }
}

TEST_F(CorvanectlTest, AllReportsAReaderUnpluggedMidwayAndConfiguresTheOthers)
{
    attachMany(3);
    // The index counts from 0, so this is /dev/hidraw1. Its first write gets an answer and the
    // next request fails, which leaves it half configured.
    unplugAfterFirstRequest(1);
    const Ran run = corvanectl({"--all", "--json", "set", "--ic-formats", "MFD9", "--prefix", "on"});
    EXPECT_EQ(run.status, 5) << run;
    const nlohmann::json results = run.json();
    ASSERT_EQ(results.size(), 3u) << run;
    EXPECT_EQ(results[1]["ok"], false);
    EXPECT_EQ(results[1]["exit_status"], 5);
    EXPECT_THAT(std::string(results[1]["error"]), HasSubstr("/dev/hidraw1"));
    EXPECT_EQ(reader(1).requests().size(), 1u);  // pulled midway: its second never arrived
    // The two readers beside the pulled one must be complete: a failure on one does not stop or
    // undo work on the others.
    for (size_t i : {0u, 2u}) {
        EXPECT_EQ(results[i]["ok"], true) << results[i];
        EXPECT_EQ(reader(i).settings().icFormats, (std::vector<uint8_t>{6}));
        EXPECT_EQ(reader(i).settings().enter, 1);
    }
    const Ran human = corvanectl({"--all", "show"});
    EXPECT_THAT(human.out, HasSubstr("/dev/hidraw0 (serial SN1):\nfirmware: VR-1.0.0\n"));
}

// With --all the status is that of the first reader that failed, in the
// order of the list, whichever failed first in time; each reader's own
// status is in its result.
TEST_F(CorvanectlTest, AllExitsWithTheFirstFailureInListOrder)
{
    attach({}, "SN1");
    // The refusal gives status 4 for the second reader, and the cable pulled below gives 5 for the
    // third, so the test can tell whose status the program returns.
    attach({}, "SN2", sim::ReaderFault::Refusal);
    attach({}, "SN3");
    unplugAfterFirstRequest(2);
    const Ran run = corvanectl({"--all", "--json", "set", "--prefix", "on"});
    // 4 wins because its reader comes first in the list. It is neither the highest status nor
    // necessarily the earliest failure.
    EXPECT_EQ(run.status, 4) << run;
    const nlohmann::json results = run.json();
    ASSERT_EQ(results.size(), 3u);
    const int statuses[] = {0, 4, 5};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(results[i]["serial"], "SN" + std::to_string(i + 1));
        EXPECT_EQ(results[i]["exit_status"], statuses[i]) << results[i];
        EXPECT_EQ(results[i]["ok"], statuses[i] == 0);
    }
    EXPECT_EQ(reader(0).settings().enter, 1);
}

// On a terminal --all shows each reader's steps as they happen and ends
// with every outcome and a count.
TEST_F(CorvanectlTest, AllOnATerminalShowsProgressLiveAndEndsWithEveryOutcome)
{
    attachMany(3);
    // The longest step line looked for below, "/dev/hidraw2 (serial SN3): setting the prefix...",
    // has 48 characters, so 60 columns show it whole. 24 rows leave ample room for three readers
    // and a count.
    const Streams::Terminal terminal{.columns = 60, .rows = 24};
    unplugAfterFirstRequest(1);
    const Ran run = corvanectl({"--all", "set", "--mode", "hf", "--prefix", "on"}, "", terminal);
    EXPECT_EQ(run.status, 5) << run;

    // Live: lines rewritten in place, one for each step of each reader.
    const std::string live = run.out.substr(0, run.out.rfind("\x1B[J"));
    // ESC [J erases to the end of the screen, and its last use marks where the live display gives
    // way to the final report. The part before it is replayed on a model of a terminal, which
    // carries out the cursor moves and shows what a person would see.
    TerminalScreen screen(terminal.columns);
    screen.write(live);
    // The steps are looked for in the raw stream, because on the screen each one is overwritten by
    // the next.
    for (const char* step : {"opening...", "setting the prefix...", "setting the mode...",
                             "reading the mode..."})
        EXPECT_THAT(live, HasSubstr("/dev/hidraw2 (serial SN3): " + std::string(step)));
    // The three readers and the count, rewritten where they began.
    ASSERT_EQ(screen.lines().size(), 4u);
    // A reader that failed counts as done as well, so the count reaches 3 of 3. Four lines in
    // total prove that updates overwrote the display and did not scroll it down.
    EXPECT_EQ(screen.lines()[3], "3 of 3 readers done, 1 failed");

    // At the end: what each reader came to, in their order.
    const std::string end = run.out.substr(run.out.rfind("\x1B[J") + 3);
    // The pattern has to match the whole remainder, so no further line may follow. The failed
    // reader keeps its place in the order, and its reason must fit on one line.
    EXPECT_THAT(end, ::testing::MatchesRegex("/dev/hidraw0 \\(serial SN1\\): configured and verified\n"
                                             "/dev/hidraw1 \\(serial SN2\\): failed: /dev/hidraw1: [^\n]*\n"
                                             "/dev/hidraw2 \\(serial SN3\\): configured and verified\n"
                                             "3 of 3 readers done, 1 failed\n"));
}

// Where the live display would be garbled or unwanted, the plain lines.
TEST_F(CorvanectlTest, AllOnATerminalPrintsPlainLinesForJsonVerboseOrTooManyReaders)
{
    attachMany(3);
    // JSON would stop being parsable and trace lines would tear the display apart. In the last row
    // the terminal has 3 rows, but three readers and the count need 4 lines, and lines that have
    // scrolled away cannot be rewritten.
    const struct {
        std::vector<std::string> args;
        Streams::Terminal terminal;
    } cases[] = {
        {{"--all", "--json", "data", "read"}, {}},
        {{"--all", "-v", "data", "read"}, {}},
        {{"--all", "data", "read"}, {.columns = 80, .rows = 3}},
    };
    for (const auto& [args, terminal] : cases) {
        const Ran run = corvanectl(args, "", terminal);
        EXPECT_EQ(run.status, 0) << ::testing::PrintToString(args) << run;
        // Without a single escape character the output cannot have moved the cursor.
        EXPECT_EQ(run.out.find('\x1B'), std::string::npos) << ::testing::PrintToString(args) << run;
    }
}

// --all lists once and then opens each reader: one pulled out in between
// went away (status 5), it is no reader that needs the udev rule.
TEST_F(CorvanectlTest, AReaderUnpluggedBetweenListingAndOpeningWentAway)
{
    attach({}, "PULLED");
    // The two halves of an --all run are called one by one here, since a complete run of the
    // command would leave no moment in which to pull the cable.
    const reader::PlatformHandle hid = reader::systemPlatform();
    const auto listed = attachedReaders(*hid, nullptr);
    ASSERT_TRUE(listed.ok());
    ASSERT_EQ(listed.value().size(), 1u);
    // The reader has to be accessible when it is listed. Otherwise the failure below could be an
    // access problem and not the unplugging.
    ASSERT_TRUE(listed.value()[0].accessible);
    bench_.unplug(numbers_[0]);

    const ReaderOutcome outcome = runOn(*hid, listed.value()[0], ReaderJob{}, nullptr);
    // This is the problem behind exit status 5. Opening fails here just as it does for missing
    // rights, so the program has to tell a vanished device from a forbidden one.
    EXPECT_EQ(outcome.failure.problem, Problem::TransferFailed);
    EXPECT_THAT(outcome.failure.message, HasSubstr("went away"));
    EXPECT_THAT(outcome.failure.message, Not(HasSubstr("udev rule")));
}

TEST_F(CorvanectlTest, HelpAndVersion)
{
    const Ran help = corvanectl({"--help"});
    EXPECT_EQ(help.status, 0);
    // Scripts rely on these numbers, so the help must list each status the other tests expect from
    // failures and from success.
    for (const char* line : {"0  success", "1  bad usage or bad input", "2  no reader",
                             "3  a reader is there but cannot be opened",
                             "4  the reader refused or answered wrongly",
                             "5  a transfer failed or the reader went away",
                             "6  several readers and none chosen"})
        EXPECT_THAT(help.out, HasSubstr(line));
    const Ran version = corvanectl({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_THAT(version.out, HasSubstr("corvanectl "));
    // raw get prints what was fetched: byte 0 is not always the report id.
    const Ran rawGet = corvanectl({"raw", "get", "--help"});
    EXPECT_THAT(rawGet.out, HasSubstr("byte 0 is the report id in the newer command set's answers, "
                                      "the answer frame's first byte in the older set's"));
}

// A pipe or a file gets each reader as show prints it, under a line naming
// the reader, in list order whichever finished first; a reader that failed
// gets its one line.
TEST_F(CorvanectlTest, AllShowOnAPipePrintsABlockPerReaderInListOrder)
{
    attach(distinctSettings(), "SN1");
    attach({}, "SN2", sim::ReaderFault::WrongCheckByte);
    attach({}, "SN3");
    // Separate runs on the healthy readers supply the expected text, so the test follows any
    // change in what show prints and checks only how --all puts the blocks together.
    const Ran first = corvanectl({"--reader", "1", "show"});
    const Ran third = corvanectl({"--reader", "3", "show"});
    ASSERT_EQ(first.status, 0) << first.err;
    ASSERT_EQ(third.status, 0) << third.err;

    const Ran all = corvanectl({"--all", "show"});
    EXPECT_EQ(all.status, 4) << all;
    EXPECT_THAT(all.out, ::testing::StartsWith("/dev/hidraw0 (serial SN1):\n" + first.out +
                                               "\n/dev/hidraw1 (serial SN2): failed: /dev/hidraw1: "));
    // The failure line ends with a closing bracket. A blank line parts it from the last block,
    // just as one stands between the first block and the failure.
    EXPECT_THAT(all.out, ::testing::EndsWith(")\n\n/dev/hidraw2 (serial SN3):\n" + third.out));
    // The 5 line breaks on top of the two blocks are two heading lines, two blank lines and the
    // one failure line. A failure message that ran over several lines would break this sum.
    EXPECT_EQ(std::count(all.out.begin(), all.out.end(), '\n'),
              std::count(first.out.begin(), first.out.end(), '\n') +
                  std::count(third.out.begin(), third.out.end(), '\n') + 5);
}

// With --all each reader that cannot be opened gets one short line; the
// advice on the udev rule comes once, after them.
TEST_F(CorvanectlTest, AllGivesAShortLinePerInaccessibleReaderAndTheAdviceOnce)
{
    attachMany(3);
    // A folder takes the place of each node, so the path exists but cannot be opened as a device.
    // That keeps it apart from an unplugged reader, whose node is gone, and gives the reason "is a
    // directory" expected below.
    for (const char* node : {"/dev/hidraw0", "/dev/hidraw2"}) {
        const std::string path = bench_.root() + node;
        ASSERT_EQ(::unlink(path.c_str()), 0);
        ASSERT_EQ(::mkdir(path.c_str(), 0755), 0);  // there, but not to be opened
    }
    const Ran all = corvanectl({"--all", "set", "--mode", "hf"});
    EXPECT_EQ(all.status, 3) << all;
    EXPECT_THAT(all.out, HasSubstr("/dev/hidraw0 (serial SN1): failed: /dev/hidraw0: not accessible: is a directory\n"));
    EXPECT_THAT(all.out, HasSubstr("/dev/hidraw2 (serial SN3): failed: /dev/hidraw2: not accessible: is a directory\n"));
    EXPECT_THAT(all.out, HasSubstr("/dev/hidraw1 (serial SN2): configured and verified\n"));
    // Standard output carries the results alone; the advice is looked for in both streams together
    // further down.
    EXPECT_THAT(all.out, Not(HasSubstr("udev")));
    const Ran list = corvanectl({"list"});
    EXPECT_THAT(list.out, HasSubstr("serial SN1  release 1.00  usb "));
    EXPECT_THAT(list.out, HasSubstr("not accessible: is a directory\n"));
    for (const Ran* run : {&all, &list}) {
        const std::string text = run->out + run->err;
        // Run from the build tree: the rule in the sources, by a path that
        // works from any folder.
        const size_t advice = text.find("sudo cp /");
        // The test has to stop here if the text is not found: the search below starts at advice +
        // 1, which would wrap round to 0 for npos.
        ASSERT_NE(advice, std::string::npos) << text;
        // Two readers are inaccessible, so advice printed once per reader would be found a second
        // time.
        EXPECT_EQ(text.find("sudo cp", advice + 1), std::string::npos) << "advised twice:\n" << text;
        EXPECT_THAT(text, HasSubstr("/packaging/70-rfid-reader.rules /etc/udev/rules.d/\n"));
    }
}

// A reader may hold codes no table names (0 is one every list command
// takes): show --json prints them as numbers and apply writes them back,
// so a copy is exact.
TEST_F(CorvanectlTest, CodesNoTableNamesCopyExactly)
{
    sim::ReaderSettings unnamed;
    // Code 1 is A, while 0 and 9 have no name. The named code comes last, so a copy that dropped
    // or moved the unnamed ones would differ.
    unnamed.idFormats = {0, 9, 1};
    unnamed.icFormats = {0};
    unnamed.ic7Formats = {4, 0};
    attach(unnamed, "SOURCE");
    sim::VirtualReader& target = attach({}, "TARGET");
    const Ran shown = corvanectl({"--reader", "SOURCE", "show", "--json"});
    ASSERT_EQ(shown.status, 0) << shown.err;
    // Unnamed codes are printed as digits in text form, and apply takes such text back as a code.
    // The range is still checked: "10" is refused as an ID format elsewhere in these tests.
    EXPECT_EQ(shown.json()["id_formats"], nlohmann::json({"0", "9", "A"}));
    const Ran applied = corvanectl({"--reader", "TARGET", "apply", "-"}, shown.out);
    ASSERT_EQ(applied.status, 0) << applied.err;
    EXPECT_EQ(target.settings().idFormats, unnamed.idFormats);
    EXPECT_EQ(target.settings().icFormats, unnamed.icFormats);
    EXPECT_EQ(target.settings().ic7Formats, unnamed.ic7Formats);
}

// Ctrl-C or SIGTERM during set: answered at once; the setting being
// written is finished and read back, the rest is not sent, and the
// reader's line says which is which (exit 130). A signal before the first setting sends nothing.
TEST_F(CorvanectlTest, SetStoppedBySignalFinishesTheSettingInFlightAndNamesTheRest)
{
    struct Case {
        const char* name;
        bool signalFirst;  // before the command runs, else once the first setting is sent
        // The command codes the reader may have seen by the end: 0x08 writes the ID formats and
        // 0x09 reads them back.
        std::vector<int> commands;
        std::string line;
    };
    const Case cases[] = {
        {"during the first setting", false, {0x08, 0x09},
         "stopped; the ID formats written and read back; the prefix, the mode not written"},
        {"before any setting", true, {}, "stopped; nothing written; the ID formats, the prefix, the mode not written"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim::VirtualReader& virtualReader = attach();
        // A pipe stands in for the signal: the program watches the read end, stop[0], and a byte
        // written to stop[1] asks it to stop.
        int stop[2];
        ASSERT_EQ(::pipe(stop), 0);
        const char byte = 1;
        if (c.signalFirst) {
            // The byte waits in the pipe before the program starts, so the stop is already pending
            // when it comes to the first setting.
            ASSERT_EQ(::write(stop[1], &byte, 1), 1);
        }
        // The thread polls until the first request shows up and then writes the byte, which puts
        // the stop between the first setting and the second. The stop token ends the polling if
        // the program returns without having sent anything.
        std::jthread signaller([&](std::stop_token done) {
            while (!c.signalFirst && !done.stop_requested() && virtualReader.requests().empty())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (!c.signalFirst && !done.stop_requested()) {
                EXPECT_EQ(::write(stop[1], &byte, 1), 1);
            }
        });
        // The program is called directly because the helper used elsewhere offers no way to pass a
        // stop descriptor.
        std::vector<const char*> argv = {"corvanectl", "set", "--id-formats", "B13", "--prefix", "on", "--mode", "lf"};
        std::istringstream in;
        std::ostringstream out, err;
        bool tookSignals = false;
        // The callback receives the address of tookSignals as its untyped argument. The flag shows
        // that the program reported taking over the signals.
        Streams streams{in, out, err, stop[0], [](void* took) { *static_cast<bool*>(took) = true; }, &tookSignals};
        const int status = corvanectl::run(int(argv.size()), argv.data(), streams);
        // The request has to come before the join, or a thread still polling would never end. The
        // join has to come before the pipe is closed, so that the thread cannot write to a closed
        // descriptor.
        signaller.request_stop();
        signaller.join();
        // 130 is 128 plus 2, the number of SIGINT, as shells report a program ended by Ctrl-C.
        EXPECT_EQ(status, 130);
        EXPECT_TRUE(tookSignals);
        // The stop is answered at once, the reader's line once it is done.
        EXPECT_THAT(err.str(), ::testing::MatchesRegex("corvanectl: stopping after the setting in flight\n"
                                                       "corvanectl: /dev/hidraw[0-9]: " + c.line + "\n"));
        // The read back still happens after the stop, so the setting in flight ends up confirmed
        // and not merely sent. Neither the prefix nor the mode leaves a request.
        EXPECT_EQ(commandsReceived(virtualReader), c.commands);
        // The command asked for 1 in both fields; 0 and 3 are the values the reader started with.
        EXPECT_EQ(virtualReader.settings().enter, 0);
        EXPECT_EQ(virtualReader.settings().mode, 3);
        ::close(stop[0]);
        ::close(stop[1]);
        // Each round attaches a reader of its own. If this one stayed, the next round would find
        // two and end with status 6, as the command names none. The pattern above allows any node
        // digit, so it does not depend on the number the next reader gets.
        bench_.unplug(numbers_.back());
    }
}

}  // namespace
}  // namespace corvanectl::testing
