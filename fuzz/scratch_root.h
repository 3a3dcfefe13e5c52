// A folder of the process's own that stands for a machine's root: the
// targets of files that programs read from /etc and /run write each input
// there. It goes when the process ends.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz_check.h"

namespace fuzzing {

class ScratchRoot {
public:
    ScratchRoot()
    {
        char folder[] = "/tmp/fuzz-root-XXXXXX";
        FUZZ_CHECK(::mkdtemp(folder) != nullptr);
        path_ = folder;
    }
    ~ScratchRoot() { std::filesystem::remove_all(path_); }
    ScratchRoot(const ScratchRoot&) = delete;
    ScratchRoot& operator=(const ScratchRoot&) = delete;

    const std::filesystem::path& path() const { return path_; }

    // Writes the file (its folders made), replacing what was there.
    void write(const std::string& relative, const std::string& text) const
    {
        const std::filesystem::path file = path_ / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
    }
    // Removes the file or folder, if it is there.
    void remove(const std::string& relative) const { std::filesystem::remove_all(path_ / relative); }

private:
    std::filesystem::path path_;
};

}  // namespace fuzzing
