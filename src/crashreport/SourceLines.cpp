// "Source Lines:": function names (demangled) and source file lines of the call stack, where
// the modules carry debug information. Reading DWARF needs far more than a signal handler may
// do, so this runs addr2line (binutils) as a child process, after every signal-safe part of
// the report has been written and under the handler's watchdog alarm.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "crashreport/ElfImage.h"
#include "crashreport/MemoryMap.h"
#include "crashreport/ReportSections.h"

namespace crashreport {

namespace {

constexpr const char* kAddr2Line = "/usr/bin/addr2line";

// Runs addr2line for one address; its output (function line, then "file:line") into `out`.
std::size_t RunAddr2Line(const char* path, std::uintptr_t fileAddress, char* out, std::size_t capacity)
{
    char address[24] = "0x";
    address[2 + FormatHex(fileAddress, address + 2)] = '\0';

    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0)
        return 0;
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(pipeEnds[1], STDOUT_FILENO);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDERR_FILENO);
        char* const arguments[] = {const_cast<char*>(kAddr2Line), const_cast<char*>("-f"), const_cast<char*>("-C"),
                                   const_cast<char*>("-e"), const_cast<char*>(path), address, nullptr};
        char* const environment[] = {const_cast<char*>("LC_ALL=C"), nullptr};
        ::execve(kAddr2Line, arguments, environment);
        ::_exit(127);
    }
    ::close(pipeEnds[1]);
    std::size_t length = 0;
    if (child > 0) {
        while (length + 1 < capacity) {
            const ssize_t got = ::read(pipeEnds[0], out + length, capacity - 1 - length);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            length += static_cast<std::size_t>(got);
        }
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }
    ::close(pipeEnds[0]);
    out[length] = '\0';
    return length;
}

bool IsUnknown(std::string_view text) { return text.empty() || text.substr(0, 2) == "??"; }

}  // namespace

void WriteSourceLines(ReportWriter& out, const FrameList& frames)
{
    out.Text("Source Lines:").EndLine();
    if (::access(kAddr2Line, X_OK) != 0) {
        out.Text(" addr2line not availble. Cannot display source lines").EndLine().EndLine();
        return;
    }
    static Module module;
    for (std::size_t i = 0; i < frames.count; ++i) {
        if (!FindModule(frames.programCounter[i], module))
            continue;
        const ElfImage image(module);
        if (!image.IsValid())
            continue;
        char text[2048];
        const std::size_t length = RunAddr2Line(module.path, image.FileAddress(frames.programCounter[i]), text, sizeof text);
        const std::string_view output(text, length);
        const std::size_t split = output.find('\n');
        if (split == std::string_view::npos)
            continue;
        const std::string_view function = output.substr(0, split);
        std::string_view place = output.substr(split + 1);
        place = place.substr(0, place.find_first_of(" \n"));
        const std::size_t colon = place.rfind(':');
        if (IsUnknown(place) || colon == std::string_view::npos)
            continue;
        const std::string_view file = place.substr(0, colon);
        const std::string_view line = place.substr(colon + 1);
        if (line.empty() || line == "0" || line == "?")
            continue;
        out.Text(" 0x").Hex(frames.programCounter[i], 8).Char(' ');
        if (!IsUnknown(function))
            out.Text(function.data(), function.size()).Char(' ');
        out.Text(file.data(), file.size()).Text(" line ").Text(line.data(), line.size()).EndLine();
    }
    out.EndLine();
}

}  // namespace crashreport
