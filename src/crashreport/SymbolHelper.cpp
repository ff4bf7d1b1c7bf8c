/*
 * Runs the symbol helper program from inside the crash handler and keeps its answer for the report
 * sections. LocateSymbolHelper fills g_helperPath at load. RunSymbolHelper forks and execs the
 * helper with two pipes, writes one SymbolRequest, and collects the answer into g_answer until the
 * helper closes its output, the buffer fills or the deadline passes. FindSymbolBlock,
 * TakeUnwoundFrames and WriteBlockLines only read that answer through ReadBlock, so they must
 * follow RunSymbolHelper. All state is static, so nothing is allocated in the handler.
 */
#include "crashreport/SymbolHelper.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "crashreport/CrashState.h"
#include "crashreport/ReportWriter.h"
#include "crashreport/SymbolRequest.h"

namespace crashreport {

namespace {

// How long the crashing process waits for the variables; the rest of the report follows.
constexpr long kHelperMilliseconds = 15'000;

// Empty until LocateSymbolHelper succeeds. RunSymbolHelper treats an empty path as no helper.
char g_helperPath[kPathCapacity] = {};
// The helper's answer. Untouched pages of it cost no memory.
char g_answer[16 * 1024 * 1024];
// Bytes of g_answer received so far. Zero means no answer.
std::size_t g_answerLength = 0;

void FillRequest(const CrashContext& crash, SymbolRequest& request)
{
    const greg_t* gregs = crash.context->uc_mcontext.gregs;
    // Maps glibc's gregs indices to DWARF register order, so registers[16] is RIP. The helper
    // reads that last slot as the initial program counter.
    constexpr int kDwarfOrder[SymbolRequest::kRegisterCount] = {
        REG_RAX, REG_RDX, REG_RCX, REG_RBX, REG_RSI, REG_RDI, REG_RBP, REG_RSP, REG_R8,
        REG_R9,  REG_R10, REG_R11, REG_R12, REG_R13, REG_R14, REG_R15, REG_RIP};
    for (unsigned i = 0; i < SymbolRequest::kRegisterCount; ++i)
        request.registers[i] = static_cast<std::uint64_t>(gregs[kDwarfOrder[i]]);
    request.flags = crash.flags;
    request.pid = ::getpid();
    request.tid = crash.threadId;
}

[[noreturn]] void ExecHelper(int input, int output)
{
    ::dup2(input, STDIN_FILENO);
    ::dup2(output, STDOUT_FILENO);
    // stderr goes to /dev/null, so the helper's diagnostics cannot reach the crashed process's
    // terminal or log. The pipe ends were opened O_CLOEXEC, and dup2 clears that flag on the
    // copies, so only stdin and stdout survive the exec.
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, STDERR_FILENO);
    // The handler runs with the crash signal blocked; the helper must not inherit that.
    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    char* const arguments[] = {g_helperPath, nullptr};
    // The helper gets a fixed, minimal environment instead of the crashed process's one.
    char* const environment[] = {const_cast<char*>("LC_ALL=C"), nullptr};
    ::execve(g_helperPath, arguments, environment);
    ::_exit(127);
}

// The monotonic clock keeps the deadline fixed if the wall clock is changed during the wait.
long long NowMilliseconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

// Reads the answer until the helper closes its output, the buffer is full or time is up.
void CollectAnswer(int output)
{
    const long long deadline = NowMilliseconds() + kHelperMilliseconds;
    while (g_answerLength < sizeof g_answer) {
        const long long left = deadline - NowMilliseconds();
        if (left <= 0)
            return;
        pollfd wait{output, POLLIN, 0};
        // Polls for the time still left before the deadline, at most 15000 ms. A timeout returns 0
        // and ends collection with what has arrived so far.
        const int ready = ::poll(&wait, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return;
        const ssize_t got = ::read(output, g_answer + g_answerLength, sizeof g_answer - g_answerLength);
        if (got < 0 && errno == EINTR)
            continue;
        // End of file means the helper closed its output, which is the normal end of an answer.
        if (got <= 0)
            return;
        g_answerLength += static_cast<std::size_t>(got);
    }
}

// Accepts lowercase hex only, which is the form the helper's PRIx64 output uses. An empty string
// is rejected.
bool ParseHex(std::string_view text, std::uintptr_t& value)
{
    value = 0;
    for (const char c : text) {
        const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (digit < 0)
            return false;
        value = (value << 4) | static_cast<unsigned>(digit);
    }
    return !text.empty();
}

// Marker lines are "\x1F" <kind> <hex key> " " <hex detail> "\n".
bool ParseMarker(std::string_view line, char& kind, std::uintptr_t& key, std::uintptr_t& detail)
{
    // The line excludes its '\n'. For example, "\x1F" "F401a2c 7ffc10" gives kind 'F', key
    // 0x401a2c and detail 0x7ffc10.
    if (line.size() < 3 || line[0] != kBlockMarker)
        return false;
    kind = line[1];
    line.remove_prefix(2);
    const std::size_t blank = line.find(' ');
    return blank != std::string_view::npos && ParseHex(line.substr(0, blank), key) &&
           ParseHex(line.substr(blank + 1), detail);
}

// The block at `at`: its marker's fields, its lines and where the next block starts.
bool ReadBlock(std::size_t at, char& kind, std::uintptr_t& key, std::uintptr_t& detail, std::string_view& lines,
               std::size_t& next)
{
    const std::string_view answer(g_answer, g_answerLength);
    const std::size_t lineEnd = answer.find('\n', at);
    if (at >= answer.size() || lineEnd == std::string_view::npos)
        return false;
    // A block's lines run up to the next marker byte or to the end of the answer.
    next = answer.find(kBlockMarker, lineEnd + 1);
    if (next == std::string_view::npos)
        next = answer.size();
    lines = answer.substr(lineEnd + 1, next - lineEnd - 1);
    // A marker that fails to parse still yields a block, with kind 0. Scans step over it instead
    // of stopping there.
    if (!ParseMarker(answer.substr(at, lineEnd - at), kind, key, detail))
        kind = 0;
    return true;
}

}  // namespace

// dladdr on one of this library's own functions gives the shared object's path. realpath resolves
// links, so the helper is looked for beside the real file.
void LocateSymbolHelper()
{
    Dl_info info{};
    char library[PATH_MAX];
    if (::dladdr(reinterpret_cast<void*>(&LocateSymbolHelper), &info) == 0 || info.dli_fname == nullptr ||
        ::realpath(info.dli_fname, library) == nullptr)
        return;
    char* slash = std::strrchr(library, '/');
    if (slash == nullptr)
        return;
    // Keeps the trailing slash and drops the library's file name. The size check counts the name's
    // terminator, because sizeof includes it.
    slash[1] = '\0';
    if (std::strlen(library) + sizeof kSymbolHelperName > sizeof g_helperPath)
        return;
    std::strcpy(g_helperPath, library);
    std::strcat(g_helperPath, kSymbolHelperName);
}

bool RunSymbolHelper(const CrashContext& crash)
{
    // Cleared first, so an earlier run's answer can never be mistaken for this one.
    g_answerLength = 0;
    if (g_helperPath[0] == '\0' || ::access(g_helperPath, X_OK) != 0)
        return false;
    int input[2];
    int output[2];
    if (::pipe2(input, O_CLOEXEC) != 0)
        return false;
    if (::pipe2(output, O_CLOEXEC) != 0) {
        ::close(input[0]);
        ::close(input[1]);
        return false;
    }
    // _Fork: no fork handlers and no malloc locks, which a thread may hold at the crash.
    const pid_t child = ::_Fork();
    // Only the child gets 0 here. ExecHelper never returns, so the lines below run only in the
    // parent.
    if (child == 0)
        ExecHelper(input[0], output[1]);
    ::close(input[0]);
    ::close(output[1]);
    // If the fork failed (child < 0), this block is skipped. The pipes are still closed below, and
    // the call returns false because g_answerLength is 0.
    if (child > 0) {
        // Where the system only lets ancestors read a process's memory, name the helper.
        ::prctl(PR_SET_PTRACER, child, 0, 0, 0);
        // Static, so the request takes no room on the handler's stack. The assignment resets it to
        // the magic and zeros before each fill.
        static SymbolRequest request;
        request = SymbolRequest{};
        FillRequest(crash, request);
        // Closing the write end after the request gives the helper end of file on stdin. If the
        // write fails, nothing is collected and the helper is killed.
        if (WriteAll(input[1], &request, sizeof request)) {
            ::close(input[1]);
            input[1] = -1;
            CollectAnswer(output[0]);
        }
        ::kill(child, SIGKILL);  // gone already when it answered in full
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }
    if (input[1] >= 0)
        ::close(input[1]);
    ::close(output[0]);
    return HasSymbolAnswer();
}

bool HasSymbolAnswer() { return g_answerLength > 0; }

// Scans blocks from `cursor` onward. A match moves the cursor past the block, so repeated calls
// with the same kind and key return successive blocks. When nothing matches, the cursor stays
// unchanged.
bool FindSymbolBlock(char kind, std::uintptr_t key, std::size_t& cursor, std::string_view& block)
{
    char foundKind = 0;
    std::uintptr_t foundKey = 0;
    std::uintptr_t detail = 0;
    std::string_view lines;
    for (std::size_t at = cursor, next = 0; ReadBlock(at, foundKind, foundKey, detail, lines, next); at = next) {
        if (foundKind == kind && foundKey == key) {
            block = lines;
            cursor = next;
            return true;
        }
    }
    return false;
}

// In frame blocks the marker key is the code address and the detail is the frame pointer.
// Non-frame blocks are skipped, and at most FrameList::kCapacity (64) frames are taken.
void TakeUnwoundFrames(FrameList& frames)
{
    char kind = 0;
    std::uintptr_t programCounter = 0;
    std::uintptr_t framePointer = 0;
    std::string_view lines;
    std::size_t count = 0;
    for (std::size_t at = 0, next = 0; count < FrameList::kCapacity && ReadBlock(at, kind, programCounter, framePointer, lines, next);
         at = next) {
        if (kind != kFrameBlock)
            continue;
        frames.programCounter[count] = programCounter;
        frames.framePointer[count] = framePointer;
        ++count;
    }
    // With no frame blocks, `frames` keeps whatever the caller collected before.
    if (count > 0)
        frames.count = count;
}

// Splits on CR LF. A last line without CR LF is still written, and two CR LF in a row produce an
// empty line.
void WriteBlockLines(ReportWriter& out, std::string_view block)
{
    while (!block.empty()) {
        std::size_t end = block.find("\r\n");
        if (end == std::string_view::npos)
            end = block.size();
        out.Text(block.data(), end).EndLine();
        block.remove_prefix(end + 2 <= block.size() ? end + 2 : block.size());
    }
}

}  // namespace crashreport
