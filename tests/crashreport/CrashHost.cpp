// A small host for the crash-reporter tests: loads the library like the program does, hands it
// a report folder and a flags word, then crashes in the way the first argument names, three
// calls deep (CrashLevelA -> CrashLevelB -> CrashLevelC, never inlined), so the report's call
// stack can be checked. The crashes are real; sanitizer checks are off in the crashing code so
// the fault reaches the library's handler.
// Usage: crash_host <library> <case> <folder> <flags-hex>; "-" for the folder or the flags
// leaves the library's own setting.
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#define CRASH_CODE extern "C" __attribute__((noinline, no_sanitize("address", "undefined")))

namespace {

std::string g_case;
std::string g_folder;
pthread_barrier_t g_barrier;

void Fail(const char* what)
{
    std::fprintf(stderr, "crash_host: %s\n", what);
    std::exit(2);
}

// The host's own handler, installed before the library: it must still run after the report.
// It notes the soft core size limit it finds, which the library must have left alone.
void EarlierHandler(int signal)
{
    const std::string marker = g_folder + "/earlier-handler-ran";
    const int fd = ::open(marker.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) {
        rlimit limit{};
        ::getrlimit(RLIMIT_CORE, &limit);
        const std::string soft = limit.rlim_cur == RLIM_INFINITY ? "unlimited" : std::to_string(limit.rlim_cur);
        (void)!::write(fd, soft.data(), soft.size());
        ::close(fd);
    }
    ::signal(signal, SIG_DFL);
}

}  // namespace

volatile bool g_keepGoing = true;

CRASH_CODE int Recurse(int depth)
{
    volatile char pad[512];
    pad[0] = static_cast<char>(depth);
    if (!g_keepGoing)
        return pad[0];
    return Recurse(depth + 1) + pad[0];
}

struct Position {
    int line;
    int column;
};

struct Mailbox {
    int port;
    char host[16];
    Position position;
};

// Crashes with a parameter, an int, a string, a nested structure, a short array and a double in
// its frame.
CRASH_CODE void CrashWithLocals(int depth)
{
    int count = 42;
    std::string name = "postmaster";
    Mailbox box{110, "mail.example", {3, 4}};
    short triple[3] = {-1, 2, 3};
    double ratio = 2.5;
    std::printf("%d %d %s %d %d %f\n", depth, count, name.c_str(), box.position.column, triple[0], ratio);
    int* volatile target = nullptr;
    *target = count;
}

CRASH_CODE void CrashLevelC()
{
    if (g_case == "nullwrite" || g_case == "chain" || g_case == "threads" || g_case == "unload") {
        int* volatile target = nullptr;
        *target = 1;
    } else if (g_case == "locals") {
        CrashWithLocals(7);
    } else if (g_case == "badread") {
        volatile int* volatile source = reinterpret_cast<int*>(0x10);
        std::printf("%d\n", *source);
    } else if (g_case == "divzero") {
        volatile int zero = 0;
        volatile int value = 7 / zero;
        (void)value;
    } else if (g_case == "trap") {
        __builtin_trap();
    } else if (g_case == "abort") {
        std::abort();
    } else if (g_case == "overflow") {
        Recurse(0);
    } else if (g_case == "sigbus") {
        FILE* file = std::tmpfile();
        if (file == nullptr)
            Fail("tmpfile");
        // A page of a mapping beyond the end of its (empty) file.
        auto* page = static_cast<volatile char*>(::mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED, fileno(file), 0));
        if (page == MAP_FAILED)
            Fail("mmap");
        page[0] = 1;
    }
}

CRASH_CODE void CrashLevelB() { CrashLevelC(); }
CRASH_CODE void CrashLevelA() { CrashLevelB(); }

namespace {

void* CrashingThread(void*)
{
    pthread_barrier_wait(&g_barrier);
    CrashLevelA();
    return nullptr;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 5)
        Fail("usage: crash_host <library> <case> <folder> <flags-hex>");
    g_case = argv[2];
    g_folder = argv[3];
    if (g_case == "chain" || g_case == "unload")
        ::signal(SIGSEGV, EarlierHandler);
    void* library = ::dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
        Fail(::dlerror());
    using SetFlags = int (*)(std::uint32_t);
    using SetDirectory = int (*)(const char*);
    auto setFlags = reinterpret_cast<SetFlags>(::dlsym(library, "SetEXCPTHDLRFlags"));
    auto setDirectory = reinterpret_cast<SetDirectory>(::dlsym(library, "SetEXCPTHDLRDirectory"));
    if (setFlags == nullptr || setDirectory == nullptr)
        Fail("exports missing");
    if (std::strcmp(argv[4], "-") != 0)
        setFlags(static_cast<std::uint32_t>(std::strtoul(argv[4], nullptr, 16)));
    if (g_folder != "-")
        setDirectory(argv[3]);
    if (g_case == "unload" && ::dlclose(library) != 0)
        Fail("dlclose");
    if (g_case == "threads") {
        pthread_barrier_init(&g_barrier, nullptr, 2);
        pthread_t first;
        pthread_t second;
        pthread_create(&first, nullptr, CrashingThread, nullptr);
        pthread_create(&second, nullptr, CrashingThread, nullptr);
        pthread_join(first, nullptr);
        pthread_join(second, nullptr);
    }
    CrashLevelA();
    return 0;
}
