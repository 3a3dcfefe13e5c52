// The context, listing, opening and show: the calls of corvane.h that
// corvanectl's list and show are made of.
#include <algorithm>
#include <cstdlib>

#include "boundary.h"
#include "provision/reader_choice.h"
#include "provision/reader_list_json.h"
#include "provision/show.h"
#include "provision/text.h"

using corvane::fail;
using corvane::guarded;
using corvane::handOut;
using provision::Failure;
using provision::Problem;

namespace {

// Indexed by the negated status, so the order must follow the CORVANE_* numbers: CORVANE_E_REFUSED
// is -4 and finds entry 4. A new status needs its text at the matching place.
constexpr const char* kStatusTexts[] = {
    "success",
    "bad input (nothing was sent)",
    "no reader",
    "a reader is there but cannot be opened",
    "the reader refused or answered wrongly",
    "a transfer failed or the reader went away",
    "several readers and none chosen",
    "stopped after the setting in flight",
    "the ledger stopped taking rows",
    "out of memory",
};

// JSON as corvanectl prints it: indented by two, with a line end.
std::string printed(const nlohmann::json& value) { return provision::jsonText(value, 2) + "\n"; }

// The range from tab to carriage return also covers line feed, vertical tab and form feed, the
// same set readName() takes as blank. An empty text counts as blank.
bool blank(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); });
}

}  // namespace

extern "C" {

const char* corvane_version(void) { return CORVANE_VERSION_TEXT; }

const char* corvane_strerror(int status)
{
    // The table has ten entries, so -9 is the last status with a text and -10 is unknown. Positive
    // numbers are ruled out first, as negated they would index before the table.
    if (status > 0 || -status >= int(std::size(kStatusTexts))) return "unknown status";
    return kStatusTexts[-status];
}

int corvane_context_new(corvane_context** ctx)
{
    if (!ctx) return CORVANE_E_BAD_INPUT;
    // There is no context yet to keep a message on, so a failure here shows in the status alone.
    return guarded(nullptr, [&] {
        auto context = std::make_unique<corvane_context>();
        // The unique_ptr still owns the context here, so an exception frees it and leaves the
        // caller's pointer unwritten.
        context->hid = reader::systemPlatform();
        *ctx = context.release();
        return CORVANE_OK;
    });
}

// Readers keep using their context through reader->context, which is why they must be closed
// before this.
void corvane_context_free(corvane_context* ctx) { delete ctx; }

// The pointer leads into the context's own string, which guarded() clears at the start of the next
// call.
const char* corvane_context_error(const corvane_context* ctx) { return ctx ? ctx->error.c_str() : ""; }

int corvane_list_json(corvane_context* ctx, char** json)
{
    if (!ctx || !json) return CORVANE_E_BAD_INPUT;
    return guarded(ctx, [&] {
        const auto listed = provision::listAttached(*ctx->hid, ctx->frames());
        // Only a failed search ends here; a search that finds no reader is a success with an empty
        // array.
        if (!listed) return fail(ctx, {Problem::NoReader, listed.error().describe()});
        return handOut(ctx, printed(provision::readerListJson(listed.value())), json);
    });
}

int corvane_open(corvane_context* ctx, const char* selector, corvane_reader** reader)
{
    if (!ctx || !reader) return CORVANE_E_BAD_INPUT;
    return guarded(ctx, [&] {
        // Without a selector the choice keeps its defaults, and OnlyOne below makes several
        // readers a failure.
        provision::ReaderChoice choice;
        if (selector) {
            if (blank(selector))
                return fail(ctx, {Problem::BadInput, std::string("selector: ") + (*selector ? "a blank" : "an empty") +
                                                         " text names no reader"});
            choice.selector = selector;
        }
        std::vector<reader::ReaderInfo> chosen;
        if (Failure failure = provision::chooseReaders(*ctx->hid, choice, ctx->frames(), chosen,
                                                       provision::Several::OnlyOne))
            return fail(ctx, failure);
        // The handle is made before the reader is opened because the open reader is given the
        // address of the handle's observer. front() relies on chooseReaders() having failed when
        // nothing was chosen. If opening fails, the unique_ptr frees the handle and the caller's
        // pointer stays as it was.
        auto opened = std::make_unique<corvane_reader>(*ctx, chosen.front());
        if (Failure failure = provision::openListedReader(*ctx->hid, chosen.front(), &opened->observer, opened->reader))
            return fail(ctx, failure);
        *reader = opened.release();
        return CORVANE_OK;
    });
}

void corvane_close(corvane_reader* reader) { delete reader; }

int corvane_show_json(corvane_reader* reader, char** json)
{
    if (!reader || !json) return CORVANE_E_BAD_INPUT;
    corvane_context* ctx = &reader->context;
    return guarded(ctx, [&] {
        // Show runs as a job over Steps on the open reader, just as apply does.
        provision::Steps steps(*reader->reader, reader->notice);
        const provision::ReaderOutcome outcome = provision::showJob(false)(steps);
        // Unlike apply, a failed show hands out no text; only the status and the context's message
        // tell of it.
        if (outcome.failure) return fail(ctx, outcome.failure);
        return handOut(ctx, printed(outcome.result), json);
    });
}

void corvane_interrupt(corvane_reader* reader)
{
    // Only sets the flag that the job in corvane_apply_json() polls. It leaves the context and its
    // message alone, since another thread may be using them.
    if (reader) reader->interrupt = true;
}

int corvane_set_log_callback(corvane_context* ctx, corvane_log_fn fn, void* user)
{
    if (!ctx) return CORVANE_E_BAD_INPUT;
    // This call does not run through guarded(), so it clears the last message itself.
    ctx->error.clear();
    ctx->logLines.fn = fn;
    ctx->logLines.user = user;
    return CORVANE_OK;
}

int corvane_hotplug_start(corvane_context* ctx, corvane_hotplug_fn fn, void* user, int* fd)
{
    if (!ctx || !fn || !fd) return CORVANE_E_BAD_INPUT;
    return guarded(ctx, [&] {
        // A second call keeps the running watch and its descriptor and replaces only the callback
        // and its pointer.
        if (!ctx->hotplug) {
            auto watch = reader::watchReaders(*ctx->hid);
            if (!watch) return fail(ctx, {Problem::NoAccess, "hotplug: " + watch.error().describe()});
            ctx->hotplug = std::move(watch.value());
        }
        // Set only once a watch exists, so a failed start changes nothing. Dispatch tests the
        // watch and not the callback, and relies on the null check above.
        ctx->hotplugFn = fn;
        ctx->hotplugUser = user;
        *fd = ctx->hotplug->pollDescriptor();
        return CORVANE_OK;
    });
}

int corvane_hotplug_dispatch(corvane_context* ctx)
{
    if (!ctx) return CORVANE_E_BAD_INPUT;
    return guarded(ctx, [&] {
        if (!ctx->hotplug) return fail(ctx, {Problem::BadInput, "hotplug: no watch was started"});
        int told = 0;
        for (;;) {
            auto event = ctx->hotplug->receive();
            // A watch that fails midway returns the failure, not the count, even when events were
            // already told.
            if (!event) return fail(ctx, {Problem::TransferFailed, "hotplug: " + event.error().describe()});
            // No event means that the queue is empty: with two waiting, the third pass returns 2.
            if (!*event) return told;
            const bool added = (*event)->kind == reader::platform::HotplugEvent::Kind::Added;
            // Both texts belong to the event of this pass, so a callback that needs them later
            // must copy them.
            ctx->hotplugFn(added ? CORVANE_READER_ADDED : CORVANE_READER_REMOVED, (*event)->node.c_str(),
                           (*event)->path.c_str(), ctx->hotplugUser);
            ++told;
        }
    });
}

// Pairs with the malloc in handOut(); the two must change together.
void corvane_free(void* p) { std::free(p); }

}  // extern "C"
