// Loads a reader library the way a program does and resolves its exports
// by name, so device tests drive the shipped .so, not its sources.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

class LoadedLibrary {
public:
    explicit LoadedLibrary(const char* path) : handle_(dlopen(path, RTLD_NOW | RTLD_LOCAL))
    {
        if (!handle_) ADD_FAILURE() << dlerror();
    }
    ~LoadedLibrary()
    {
        if (handle_) dlclose(handle_);
    }
    LoadedLibrary(const LoadedLibrary&) = delete;
    LoadedLibrary& operator=(const LoadedLibrary&) = delete;

    template <typename Function>
    Function* get(const char* name) const
    {
        void* symbol = handle_ ? dlsym(handle_, name) : nullptr;
        if (!symbol) ADD_FAILURE() << "missing export " << name;
        return reinterpret_cast<Function*>(symbol);
    }

private:
    void* handle_;
};
