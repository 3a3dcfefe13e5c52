/* Loads each library named on the command line, as a program binding it at
 * run time would, and looks up DevOpen in it. */
#include <dlfcn.h>
#include <stdio.h>

int main(int argc, char** argv)
{
    int failed = 0;
    for (int i = 1; i < argc; ++i) {
        void* library = dlopen(argv[i], RTLD_NOW | RTLD_LOCAL);
        if (!library || !dlsym(library, "DevOpen")) {
            fprintf(stderr, "load_libraries: %s: %s\n", argv[i], dlerror());
            failed = 1;
            continue;
        }
        dlclose(library);
    }
    return failed;
}
