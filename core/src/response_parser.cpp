/*
 * Walks a report byte by byte through the parts of a frame, keeping a running XOR of code, length
 * and payload to compare with the check byte. A wrong check or end byte resets the findings and
 * hunting resumes at the byte after it. The fields hold a whole answer only when frameComplete is
 * true.
 */
#include "response_parser.h"

#include <algorithm>

#include "frame.h"

namespace reader {

void ResponseParser::restart()
{
    // A frame found after a broken one is judged on its own: its check byte
    // starts from 0 and its payload is stored from the first byte.
    state_ = kHunting;
    check_ = 0;
    responseCount = 0;
    responseLength = 0;
    responseCode = 0;
}

void ResponseParser::parse(std::span<const uint8_t> report)
{
    restart();
    frameComplete = false;
    const size_t end = std::min(report.size(), kScannedBytes);
    for (size_t i = 0; i < end && !frameComplete; ++i) {
        const uint8_t b = report[i];
        switch (state_) {
        case kHunting:
            if (b == frame::kStartByte) state_ = kCode;
            break;
        case kCode:
            responseCode = b;
            check_ ^= b;
            state_ = kLength;
            break;
        case kLength:
            responseLength = b;
            check_ ^= b;
            // kPayload takes a byte before it compares counts, so an empty payload must skip it.
            state_ = b != 0 ? kPayload : kCheck;
            break;
        case kPayload:
            if (responseCount < kDataCapacity) responseData[responseCount] = b;
            ++responseCount;
            check_ ^= b;
            if (responseCount >= responseLength) state_ = kCheck;
            break;
        case kCheck:
            if (b == check_)
                state_ = kEnd;
            else
                restart();
            break;
        case kEnd:
            if (b == frame::kEndByte) {
                frameComplete = true;
                // restart() here would wipe the findings the caller is about to read.
                state_ = kHunting;
            } else {
                restart();
            }
            break;
        }
    }
}

}  // namespace reader
