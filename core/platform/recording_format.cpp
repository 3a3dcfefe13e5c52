#include "recording_format.h"

#include <array>
#include <charconv>
#include <cstdio>

namespace reader::recording {

namespace {

constexpr std::array<std::pair<Failure, std::string_view>, 15> kFailureWords{{
    {Failure::NoDeviceList, "NoDeviceList"},
    {Failure::NoReader, "NoReader"},
    {Failure::NotFound, "NotFound"},
    {Failure::Ambiguous, "Ambiguous"},
    {Failure::AccessDenied, "AccessDenied"},
    {Failure::OpenFailed, "OpenFailed"},
    {Failure::OutOfMemory, "OutOfMemory"},
    {Failure::TransferFailed, "TransferFailed"},
    {Failure::Gone, "Gone"},
    {Failure::NoAnswer, "NoAnswer"},
    {Failure::WrongAnswer, "WrongAnswer"},
    {Failure::Refused, "Refused"},
    {Failure::ArgumentOutOfRange, "ArgumentOutOfRange"},
    {Failure::CodeOutOfRange, "CodeOutOfRange"},
    {Failure::BadArgument, "BadArgument"},
}};

void appendJsonText(std::string& out, std::string_view text)
{
    out += '"';
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned char>(c));
            out += escaped;
        } else {
            out += c;
        }
    }
    out += '"';
}

// Reads a JSON string at text[at] (its opening quote); at ends past it.
std::optional<std::string> readJsonText(std::string_view text, size_t& at)
{
    if (at >= text.size() || text[at] != '"') return std::nullopt;
    std::string value;
    for (++at; at < text.size(); ++at) {
        const char c = text[at];
        if (c == '"') {
            ++at;
            return value;
        }
        if (c != '\\') {
            value += c;
            continue;
        }
        if (++at >= text.size()) return std::nullopt;
        switch (text[at]) {
        case '"': value += '"'; break;
        case '\\': value += '\\'; break;
        case '/': value += '/'; break;
        case 'n': value += '\n'; break;
        case 't': value += '\t'; break;
        case 'r': value += '\r'; break;
        case 'u': {
            unsigned code = 0;
            if (at + 4 >= text.size()) return std::nullopt;
            const auto [end, error] = std::from_chars(text.data() + at + 1, text.data() + at + 5, code, 16);
            if (error != std::errc() || end != text.data() + at + 5 || code > 0x7F) return std::nullopt;
            value += char(code);
            at += 4;
            break;
        }
        default: return std::nullopt;
        }
    }
    return std::nullopt;
}

void skipSpace(std::string_view text, size_t& at)
{
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\r')) ++at;
}

const std::string* textOf(const Line& line, std::string_view key)
{
    const auto found = line.find(key);
    return found == line.end() ? nullptr : std::get_if<std::string>(&found->second);
}

std::optional<int64_t> numberOf(const Line& line, std::string_view key)
{
    const auto found = line.find(key);
    if (found == line.end()) return std::nullopt;
    if (const auto* number = std::get_if<int64_t>(&found->second)) return *number;
    return std::nullopt;
}

// A 16-bit id written as four hex digits ("ffff").
std::optional<uint16_t> hexIdOf(const Line& line, std::string_view key)
{
    const std::string* text = textOf(line, key);
    if (!text || text->empty() || text->size() > 4) return std::nullopt;
    uint16_t value = 0;
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value, 16);
    if (error != std::errc() || end != text->data() + text->size()) return std::nullopt;
    return value;
}

std::string at(size_t lineNumber, const std::string& problem)
{
    return "line " + std::to_string(lineNumber) + ": " + problem;
}

std::variant<RecordedReader, std::string> readerOf(const Line& line)
{
    RecordedReader reader;
    const std::string* key = textOf(line, "reader");
    const std::string* path = textOf(line, "path");
    const auto vendor = hexIdOf(line, "vendor");
    const auto product = hexIdOf(line, "product");
    const auto release = hexIdOf(line, "release");
    const auto featureLength = numberOf(line, "featureLength");
    if (!key || !path || !vendor || !product || !release || !featureLength || *featureLength < 0 ||
        *featureLength > 0xFFFF)
        return std::string("a reader needs reader, path, vendor, product, release and featureLength");
    reader.key = *key;
    reader.path = *path;
    if (const std::string* node = textOf(line, "node")) reader.node = *node;
    if (const std::string* serial = textOf(line, "serial")) reader.serial = *serial;
    if (const std::string* usb = textOf(line, "usb")) reader.usbPath = *usb;
    reader.vendorId = *vendor;
    reader.productId = *product;
    reader.release = *release;
    reader.featureReportLength = uint16_t(*featureLength);
    if (const std::string* descriptor = textOf(line, "descriptor")) {
        auto bytes = bytesOf(*descriptor);
        if (!bytes) return std::string("the descriptor is not hex bytes");
        reader.reportDescriptor = std::move(*bytes);
    }
    return reader;
}

std::variant<RecordedTransfer, std::string> transferOf(const Line& line, RecordedTransfer::Kind kind)
{
    RecordedTransfer transfer;
    transfer.kind = kind;
    const auto length = numberOf(line, "length");
    const std::string* bytes = textOf(line, "bytes");
    if (!length || *length < 1 || *length > 0xFFFF) return std::string("a transfer needs its length");
    transfer.length = uint32_t(*length);
    if (bytes) {
        auto read = bytesOf(*bytes);
        if (!read || read->size() > transfer.length) return std::string("its bytes are not hex bytes within its length");
        transfer.bytes = std::move(*read);
    }
    const auto id = numberOf(line, "id");
    if (kind == RecordedTransfer::Kind::Fetch && (!id || *id < 0 || *id > 0xFF))
        return std::string("a fetch needs the report id asked for");
    if (kind == RecordedTransfer::Kind::Send && transfer.bytes.empty()) return std::string("a send needs its bytes");
    transfer.reportId = kind == RecordedTransfer::Kind::Fetch ? uint8_t(*id) : transfer.bytes[0];
    if (kind == RecordedTransfer::Kind::Fetch && !bytes) transfer.bytes.clear();
    else transfer.bytes.resize(transfer.length, 0);
    if (const std::string* failure = textOf(line, "error")) {
        transfer.failure = failureNamed(*failure);
        if (!transfer.failure) return "unknown error word " + *failure;
        transfer.systemError = int(numberOf(line, "errno").value_or(0));
    }
    transfer.atMs = uint64_t(numberOf(line, "t").value_or(0));
    return transfer;
}

}  // namespace

std::string_view failureWord(Failure failure)
{
    for (const auto& [known, word] : kFailureWords)
        if (known == failure) return word;
    return "TransferFailed";
}

std::optional<Failure> failureNamed(std::string_view word)
{
    for (const auto& [known, name] : kFailureWords)
        if (name == word) return known;
    return std::nullopt;
}

std::string hexText(const std::vector<uint8_t>& bytes)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(bytes.size() * 3);
    for (const uint8_t byte : bytes) {
        if (!text.empty()) text += ' ';
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0x0F];
    }
    return text;
}

std::optional<std::vector<uint8_t>> bytesOf(std::string_view text)
{
    std::vector<uint8_t> bytes;
    size_t at = 0;
    while (at < text.size()) {
        if (text[at] == ' ') {
            ++at;
            continue;
        }
        uint8_t byte = 0;
        if (at + 2 > text.size()) return std::nullopt;
        const auto [end, error] = std::from_chars(text.data() + at, text.data() + at + 2, byte, 16);
        if (error != std::errc() || end != text.data() + at + 2) return std::nullopt;
        bytes.push_back(byte);
        at += 2;
    }
    return bytes;
}

std::string jsonLine(const std::vector<std::pair<std::string_view, Value>>& fields)
{
    std::string out = "{";
    for (const auto& [key, value] : fields) {
        if (out.size() > 1) out += ',';
        appendJsonText(out, key);
        out += ':';
        if (const auto* text = std::get_if<std::string>(&value)) appendJsonText(out, *text);
        else out += std::to_string(std::get<int64_t>(value));
    }
    out += '}';
    return out;
}

std::optional<Line> parseLine(std::string_view text)
{
    Line line;
    size_t at = 0;
    skipSpace(text, at);
    if (at >= text.size() || text[at++] != '{') return std::nullopt;
    skipSpace(text, at);
    if (at < text.size() && text[at] == '}') return line;
    while (true) {
        skipSpace(text, at);
        auto key = readJsonText(text, at);
        skipSpace(text, at);
        if (!key || at >= text.size() || text[at++] != ':') return std::nullopt;
        skipSpace(text, at);
        if (at < text.size() && text[at] == '"') {
            auto value = readJsonText(text, at);
            if (!value) return std::nullopt;
            line[*key] = std::move(*value);
        } else {
            int64_t number = 0;
            const auto [end, error] = std::from_chars(text.data() + at, text.data() + text.size(), number);
            if (error != std::errc()) return std::nullopt;
            at = size_t(end - text.data());
            line[*key] = number;
        }
        skipSpace(text, at);
        if (at >= text.size()) return std::nullopt;
        if (text[at] == '}') break;
        if (text[at++] != ',') return std::nullopt;
    }
    ++at;
    skipSpace(text, at);
    return at == text.size() ? std::optional<Line>(std::move(line)) : std::nullopt;
}

std::variant<Recording, std::string> readRecording(std::string_view text)
{
    Recording recording;
    std::map<std::string, std::string, std::less<>> pathOfKey;
    bool headerSeen = false;
    size_t lineNumber = 0;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view content = text.substr(start, end - start);
        start = end + 1;
        ++lineNumber;
        // A crash may cut the last line short: what came before it stands.
        if (end == text.size() && !content.empty() && !parseLine(content)) break;
        if (content.find_first_not_of(" \t\r") == std::string_view::npos) continue;
        const std::optional<Line> line = parseLine(content);
        if (!line) return at(lineNumber, "not a JSON object of texts and numbers");
        if (const std::string* kind = textOf(*line, "recording")) {
            if (*kind != kRecordingKind) return at(lineNumber, "not a reader recording: " + *kind);
            const auto version = numberOf(*line, "version");
            if (!version || *version != kRecordingVersion)
                return at(lineNumber, "a recording of version " + std::to_string(version.value_or(0)) +
                                          "; this program reads version " + std::to_string(kRecordingVersion));
            if (const std::string* host = textOf(*line, "host")) recording.host = *host;
            headerSeen = true;
            continue;
        }
        if (!headerSeen) return at(lineNumber, "the recording's header line is missing");
        const std::string* word = textOf(*line, "event");
        if (!word) return at(lineNumber, "no event");
        if (*word == event::kReader) {
            auto reader = readerOf(*line);
            if (auto* problem = std::get_if<std::string>(&reader)) return at(lineNumber, *problem);
            RecordedReader& read = std::get<RecordedReader>(reader);
            pathOfKey[read.key] = read.path;
            bool known = false;
            for (const RecordedReader& seen : recording.readers) known = known || seen.path == read.path;
            if (!known) recording.readers.push_back(std::move(read));
        } else if (*word == event::kSend || *word == event::kFetch) {
            const std::string* key = textOf(*line, "reader");
            const auto path = key ? pathOfKey.find(*key) : pathOfKey.end();
            if (path == pathOfKey.end()) return at(lineNumber, "a transfer on a reader not listed before it");
            auto transfer = transferOf(*line, *word == event::kSend ? RecordedTransfer::Kind::Send
                                                                     : RecordedTransfer::Kind::Fetch);
            if (auto* problem = std::get_if<std::string>(&transfer)) return at(lineNumber, *problem);
            std::get<RecordedTransfer>(transfer).line = lineNumber;
            recording.transfers[path->second].push_back(std::move(std::get<RecordedTransfer>(transfer)));
        } else if (*word == event::kOpen || *word == event::kClose) {
            // Opens name the path; a reader opened without a listing is known by it.
            const std::string* key = textOf(*line, "reader");
            const std::string* path = textOf(*line, "path");
            if (key && path && !pathOfKey.contains(*key)) pathOfKey[*key] = *path;
        }
        // Other events (a failed listing) are for people reading the file.
    }
    if (!headerSeen) return std::string("the file holds no recording (no header line)");
    return recording;
}

}  // namespace reader::recording
