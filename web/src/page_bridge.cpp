/*
 * Passes log lines, message boxes, clock readings and waits from the C++ side to the page's
 * Module.readerHid object, which must exist before the first call. Text goes through one function,
 * with a kind word telling the page how to treat it.
 */
#include "page_bridge.h"

#include <emscripten.h>

namespace corvane::web {
namespace {

EM_JS(void, page_say, (const char* kind, const char* text), {
    Module.readerHid.say(UTF8ToString(kind), UTF8ToString(text));
});

// year, month, day, hour, minute, second, millisecond into seven ints.
EM_JS(void, page_local_time, (int* fields), {
    const t = new Date(Module.readerHid.wallClock());
    const values = [t.getFullYear(), t.getMonth() + 1, t.getDate(), t.getHours(), t.getMinutes(),
                    t.getSeconds(), t.getMilliseconds()];
    HEAP32.set(values, fields >> 2);
});

EM_JS(double, page_ticks, (), {
    return Module.readerHid.now();
});

// Suspends the calling C++ until the page's promise settles, so the browser's event loop runs
// meanwhile.
EM_ASYNC_JS(void, page_sleep, (int milliseconds), {
    await Module.readerHid.sleep(milliseconds);
});

}  // namespace

void PageLog::stamped(const std::string& stamp, const std::string& text)
{
    page_say("log", stampedLine(stamp, text).c_str());
}

void PageLog::plain(const std::string& text)
{
    page_say("log", text.c_str());
}

void PageLog::dropped(const std::string& what)
{
    page_say("dropped", what.c_str());
}

void PagePrompt::connectionMessage(const std::string& text)
{
    page_say("message", text.c_str());
}

void PagePrompt::warning(const std::string& text)
{
    page_say("warning", text.c_str());
}

void PagePrompt::errorReport(const std::string& message)
{
    page_say("error", message.c_str());
}

LocalTime PageClock::now()
{
    int fields[7] = {};
    page_local_time(fields);
    return {fields[0], fields[1], fields[2], fields[3], fields[4], fields[5], fields[6]};
}

int32_t PageClock::tickCount()
{
    // Goes through 64 bits to keep the low 32, because converting a double too large for int32_t
    // directly is undefined. A count of 2147483648 becomes -2147483648.
    return int32_t(uint32_t(uint64_t(page_ticks())));
}

void PageClock::sleepOneMillisecond()
{
    page_sleep(1);
}

}  // namespace corvane::web
