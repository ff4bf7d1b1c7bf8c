// sorvane10 without a desktop: the batch program links no display library and runs where none
// can be loaded; the console module beside it is loaded only to open a window, and a missing
// module, one of another build, missing desktop libraries or a display that cannot be opened
// end the run with exit code 6 and a line that says why.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>

#include "MailboxToSink.h"
#include "SorvaneProcess.h"
#include "app/ConsoleEntry.h"
#include "platform/LogLine.h"

namespace {

namespace fs = std::filesystem;
using apptest::ProcessResult;
using apptest::SorvaneRoot;

// The loader audit library that refuses every wx, GTK, GDK and X11 library, as on a host
// without a desktop.
const std::string kNoDesktop = "LD_AUDIT=" NO_DESKTOP_AUDIT;
// A display nobody serves; the module's windows never get that far where it is not asked for.
const std::string kDeadDisplay = "DISPLAY=:4711";

std::string Ldd(const std::string& file)
{
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(("ldd '" + file + "'").c_str(), "r"), ::pclose);
    std::string output;
    char buffer[4096];
    while (pipe != nullptr && std::fgets(buffer, sizeof buffer, pipe.get()) != nullptr)
        output += buffer;
    return output;
}

fs::path ModuleBesideExe() { return fs::path(SORVANE10_EXE).parent_path() / kConsoleModuleFile; }

TEST(BatchProgram, LinksNoDesktopLibraryButTheModuleDoes)
{
    const std::string program = Ldd(SORVANE10_EXE);
    ASSERT_NE(program.find("libc.so"), std::string::npos) << program;
    for (const char* desktop : {"libwx_", "libgtk", "libgdk", "libX11"})
        EXPECT_EQ(program.find(desktop), std::string::npos) << desktop << " in\n" << program;
    // The same check sees them where they are.
    const std::string module = Ldd(ModuleBesideExe().string());
    EXPECT_NE(module.find("libwx_gtk3u_core"), std::string::npos) << module;
    EXPECT_NE(module.find("libgtk-3"), std::string::npos) << module;
}

TEST(BatchProgram, DeliversWhereNoDesktopLibraryCanBeLoaded)
{
    SorvaneRoot root;
    const apptest::OneMailToSink peers(root);
    const ProcessResult run = root.Run({}, SORVANE10_EXE, {kNoDesktop, kDeadDisplay});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(peers.Delivered());
}

// A program folder of its own: sorvane10, and the given module file under the module's name.
class ProgramFolder {
public:
    explicit ProgramFolder(const std::string& module = {})
    {
        fs::copy_file(SORVANE10_EXE, Exe());
        if (!module.empty())
            fs::copy_file(module, ModulePath());
    }
    std::string Exe() const { return (m_folder.Path() / "sorvane10").string(); }
    std::string ModulePath() const { return (m_folder.Path() / kConsoleModuleFile).string(); }

private:
    testsupport::TempDir m_folder;
};

struct RefusedWindowCase {
    const char* label;
    std::vector<std::string> args;
    bool configured;
    // The module: "" none, "exe" the one beside the built sorvane10, else a file.
    std::string module;
    std::vector<std::string> env;
    // The line on standard error; "{module}" stands for the module's path in the program folder.
    std::string line;
};

class RefusedWindow : public testing::TestWithParam<RefusedWindowCase> {};

TEST_P(RefusedWindow, EndsWithSixAndSaysWhy)
{
    const RefusedWindowCase& c = GetParam();
    SorvaneRoot root;
    if (c.configured)
        apptest::WriteMailboxToSink(root, 1, 1);
    std::optional<ProgramFolder> folder;
    if (c.module != "exe")
        folder.emplace(c.module);
    const std::string exe = folder ? folder->Exe() : std::string(SORVANE10_EXE);
    std::string line = c.line;
    if (const size_t at = line.find("{module}"); at != std::string::npos)
        line.replace(at, 8, folder ? folder->ModulePath() : ModuleBesideExe().string());

    const ProcessResult run = root.Run(c.args, exe, c.env);
    EXPECT_EQ(run.exitCode, 6) << run.err;
    // GTK may add its own complaint before ours.
    EXPECT_TRUE(run.err.ends_with(line + "\n")) << run.err;
    EXPECT_NE(root.LogText(LogKindAdmin).find(line), std::string::npos);
}

const std::string kMissing = ": cannot open shared object file: No such file or directory";

INSTANTIATE_TEST_SUITE_P(
    Table, RefusedWindow,
    testing::Values(
        RefusedWindowCase{"AdminWithoutModule", {"/admin"}, true, "", {kDeadDisplay},
                          "the administrator console cannot open: the console module cannot be loaded: {module}" + kMissing},
        RefusedWindowCase{"RegexWithoutModule", {"/regex"}, true, "", {kDeadDisplay},
                          "the regular-expression tester cannot open: the console module cannot be loaded: {module}" +
                              kMissing},
        RefusedWindowCase{"FirstStartWithoutModule", {}, false, "", {kDeadDisplay},
                          "the administrator console cannot open: the console module cannot be loaded: {module}" + kMissing},
        RefusedWindowCase{"ModuleOfAnotherBuild", {"/admin"}, true, FOREIGN_CONSOLE_MODULE, {kDeadDisplay},
                          "the administrator console cannot open: the console module cannot be loaded: {module} belongs "
                          "to another build of sorvane10 (version 0.0.0.1)"},
        RefusedWindowCase{"NoDesktopLibraries", {"/admin"}, true, "exe", {kNoDesktop, kDeadDisplay},
                          "the administrator console cannot open: the console module cannot be loaded: cannot open shared "
                          "object file"},
        RefusedWindowCase{"DisplayCannotOpen", {"/regex"}, true, "exe", {kDeadDisplay},
                          "the regular-expression tester cannot open: the display cannot be opened"},
        // Fault guarded: without a display the missing module went unnamed until one was set.
        RefusedWindowCase{"NoDisplayStillNamesTheMissingModule", {"/admin"}, true, "", {},
                          "the administrator console cannot open: the console module cannot be loaded: {module}" + kMissing}),
    [](const testing::TestParamInfo<RefusedWindowCase>& param) { return std::string(param.param.label); });

}  // namespace
