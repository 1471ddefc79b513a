// Preloaded into a tool by the tests (LD_PRELOAD): the process kills itself with SIGKILL at its Nth
// call of rename (KELVO_KILL_AT_RENAME=N), as a crash or an out-of-memory kill would stop it between
// two renames. Every other call goes on to the C library's rename.
#include <dlfcn.h>

#include <csignal>
#include <cstdlib>

extern "C" int rename(const char* from, const char* to)
{
    static int calls = 0;
    const char* at = std::getenv("KELVO_KILL_AT_RENAME");
    if (at != nullptr && ++calls == std::atoi(at))
        std::raise(SIGKILL);
    using Rename = int (*)(const char*, const char*);
    static Rename next = reinterpret_cast<Rename>(dlsym(RTLD_NEXT, "rename"));
    return next(from, to);
}
