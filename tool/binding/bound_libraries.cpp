/*
 * Loads two shared libraries and turns their exported functions into one object with virtual
 * methods. Loading comes first, then each name is looked up in the library it belongs to, and the
 * object is handed out only when every lookup succeeded. The methods therefore call their pointers
 * without a check. The object owns both library handles, so the pointers are good only while it
 * lives.
 */
#include "bound_libraries.h"

#include <dlfcn.h>

#include <cstddef>
#include <vector>

namespace corvane {
namespace {

// The folders the loader searches for the program's own dependencies, in
// its order: the library path, the program's run path with $ORIGIN
// resolved, the system's folders. A sanitizer runtime that wraps dlopen
// makes the loader search the runtime's run path in place of the
// program's, so a library the program finds through its run path is
// looked for here again.
std::vector<std::string> programSearchFolders()
{
    std::vector<std::string> folders;
    void* program = dlopen(nullptr, RTLD_NOW);
    if (!program) return folders;
    // The list is fetched in two calls: the first reports the size and count, the second fills a
    // block of that size.
    Dl_serinfo size{};
    if (dlinfo(program, RTLD_DI_SERINFOSIZE, &size) == 0 && size.dls_size >= sizeof(Dl_serinfo)) {
        // Units of max_align_t keep the block aligned for the structure, and the extra one rounds
        // up: 100 bytes in units of 32 take 4 units, 128 bytes.
        std::vector<std::max_align_t> storage(size.dls_size / sizeof(std::max_align_t) + 1);
        auto* info = reinterpret_cast<Dl_serinfo*>(storage.data());
        *info = size;
        // The second call needs the size and count from the first, hence the copy just before. The
        // names are copied into strings, as the block ends with this scope.
        if (dlinfo(program, RTLD_DI_SERINFO, info) == 0)
            for (unsigned i = 0; i < info->dls_cnt; ++i) folders.emplace_back(info->dls_serpath[i].dls_name);
    }
    dlclose(program);
    return folders;
}

// Owns one loaded library and closes it on destruction. Copying is deleted because two owners
// would close the same handle twice.
class Library {
public:
    Library() = default;
    ~Library()
    {
        if (handle_) dlclose(handle_);
    }
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    bool load(const char* file, std::string& error)
    {
        file_ = file;
        // Local binding: both libraries export the same names, and each
        // lookup must reach the library it was made in.
        handle_ = dlopen(file, RTLD_NOW | RTLD_LOCAL);
        if (handle_) return true;
        // Read at once, since later dlopen calls replace the message. The report then tells why
        // the normal search failed, not why the last folder did.
        const std::string firstError = dlerror();
        for (const std::string& folder : programSearchFolders()) {
            handle_ = dlopen((folder + "/" + file).c_str(), RTLD_NOW | RTLD_LOCAL);
            if (handle_) return true;
        }
        error = std::string("cannot load ") + file + ": " + firstError;
        return false;
    }

    // Looks up one name and stores it with the type of the pointer passed in. Nothing checks that
    // the type fits the export, so each pointer's declaration must match the library's function.
    template <typename Function>
    bool bind(Function*& function, const char* name, std::string& error)
    {
        function = reinterpret_cast<Function*>(dlsym(handle_, name));
        // Only the first missing name is kept, which requires the error text to be empty when
        // binding begins.
        if (!function && error.empty())
            error = "the function " + std::string(name) + " is missing from " + file_;
        return function != nullptr;
    }

private:
    void* handle_ = nullptr;
    std::string file_;
};

class BoundLibraries final : public ReaderLibraries {
public:
    bool bindAll(std::string& error)
    {
        if (!reader_.load(kReaderLibraryFile, error)) return false;
        if (!lfReader_.load(kLFReaderLibraryFile, error)) return false;
        // The call stands left of "&& ok" in the lines that follow, so every name is looked up
        // even after one has failed.
        bool ok = reader_.bind(open_, "DevOpen", error);
        ok = reader_.bind(close_, "DevClose", error) && ok;
        ok = reader_.bind(setICFormat_, "DevSetICFormat", error) && ok;
        ok = reader_.bind(setICFormat2_, "DevSetICFormat2", error) && ok;
        ok = reader_.bind(setIDFormat_, "DevSetIDFormat", error) && ok;
        ok = reader_.bind(getIDFormat_, "DevGetIDFormat", error) && ok;
        ok = reader_.bind(setMode_, "DevSetMode", error) && ok;
        ok = reader_.bind(setEnter_, "DevSetEnter", error) && ok;
        ok = reader_.bind(getVersion_, "DevGetVersion", error) && ok;
        // The same export names as above, taken from the second library into separate pointers.
        ok = lfReader_.bind(lfGetIDFormat_, "DevGetIDFormat", error) && ok;
        ok = lfReader_.bind(lfSetIDFormat_, "DevSetIDFormat", error) && ok;
        return ok;
    }

    int32_t devOpen() override { return open_(); }
    void devClose() override { close_(); }
    int32_t devSetICFormat(const uint8_t* c, uint8_t n) override { return setICFormat_(c, n); }
    int32_t devSetICFormat2(const uint8_t* c, uint8_t n) override { return setICFormat2_(c, n); }
    int32_t devSetIDFormat(const uint8_t* c, uint8_t n) override { return setIDFormat_(c, n); }
    int32_t devGetIDFormat(uint8_t* c, uint8_t* n) override { return getIDFormat_(c, n); }
    int32_t devSetMode(uint8_t mode) override { return setMode_(mode); }
    int32_t devSetEnter(uint8_t value) override { return setEnter_(value); }
    int32_t devGetVersion(uint8_t* t, uint8_t* n) override { return getVersion_(t, n); }
    int32_t lfGetIDFormat(uint8_t* code) override { return lfGetIDFormat_(code); }
    int32_t lfSetIDFormat(uint8_t code) override { return lfSetIDFormat_(code); }

private:
    Library reader_;
    Library lfReader_;
    int32_t (*open_)() = nullptr;
    void (*close_)() = nullptr;
    int32_t (*setICFormat_)(const uint8_t*, uint8_t) = nullptr;
    int32_t (*setICFormat2_)(const uint8_t*, uint8_t) = nullptr;
    int32_t (*setIDFormat_)(const uint8_t*, uint8_t) = nullptr;
    int32_t (*getIDFormat_)(uint8_t*, uint8_t*) = nullptr;
    int32_t (*setMode_)(uint8_t) = nullptr;
    int32_t (*setEnter_)(uint8_t) = nullptr;
    int32_t (*getVersion_)(uint8_t*, uint8_t*) = nullptr;
    int32_t (*lfGetIDFormat_)(uint8_t*) = nullptr;
    int32_t (*lfSetIDFormat_)(uint8_t) = nullptr;
};

}  // namespace

std::unique_ptr<ReaderLibraries> bindReaderLibraries(std::string& error)
{
    auto libraries = std::make_unique<BoundLibraries>();
    // On failure the half-bound object is destroyed here, which closes whatever library was
    // already loaded.
    if (!libraries->bindAll(error)) return nullptr;
    return libraries;
}

}  // namespace corvane
