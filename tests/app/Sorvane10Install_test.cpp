// `cmake --install` into a DESTDIR: the program folder /usr/lib/sorvane10 with sorvane10, the
// crash reporter and the console module, the link /usr/bin/sorvane10, and nothing else; the
// installed program, started through the link, finds its libraries and delivers a mail between
// the test peers.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <set>

#include "MailboxToSink.h"
#include "SorvaneProcess.h"
#include "platform/LogLine.h"

namespace {

namespace fs = std::filesystem;
using apptest::ProcessResult;
using apptest::SorvaneRoot;

// Installs the build (only `component` when given) below `destdir` with the prefix /usr.
void Install(const fs::path& destdir, const std::string& component = {})
{
    std::string command = "DESTDIR='" + destdir.string() + "' '" CMAKE_COMMAND "' --install '" PROJECT_BINARY_DIR
                          "' --prefix /usr";
    if (!component.empty())
        command += " --component " + component;
    const int status = std::system((command + " > '" + destdir.string() + ".log' 2>&1").c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << apptest::ReadAll(destdir.string() + ".log");
}

std::set<std::string> InstalledFiles(const fs::path& destdir)
{
    std::set<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(destdir))
        if (!entry.is_directory() || entry.is_symlink())
            files.insert(entry.path().lexically_relative(destdir).string());
    return files;
}

TEST(Install, PutsTheProgramFolderAndTheLinkAndNothingElse)
{
    testsupport::TempDir destdir;
    Install(destdir.Path());
    EXPECT_EQ(InstalledFiles(destdir.Path()),
              (std::set<std::string>{"usr/bin/sorvane10", "usr/lib/sorvane10/sorvane10",
                                     "usr/lib/sorvane10/libTelmoraErrorReporting.so",
                                     "usr/lib/sorvane10/libsorvane10-console.so"}));
    EXPECT_EQ(fs::read_symlink(destdir.Path() / "usr/bin/sorvane10"), "../lib/sorvane10/sorvane10");
}

TEST(Install, BatchComponentLeavesTheConsoleModuleOut)
{
    testsupport::TempDir destdir;
    Install(destdir.Path(), "batch");
    EXPECT_EQ(InstalledFiles(destdir.Path()),
              (std::set<std::string>{"usr/bin/sorvane10", "usr/lib/sorvane10/sorvane10",
                                     "usr/lib/sorvane10/libTelmoraErrorReporting.so"}));
}

TEST(Install, InstalledProgramFindsItsLibrariesAndDelivers)
{
    testsupport::TempDir destdir;
    Install(destdir.Path());
    const std::string link = (destdir.Path() / "usr/bin/sorvane10").string();
    SorvaneRoot root;
    const apptest::OneMailToSink peers(root);
    const ProcessResult run = root.Run({}, link);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(peers.Delivered());
    // The crash reporter came from the program folder behind the link.
    EXPECT_NE(root.LogText(LogKindReceive).find("libTelmoraErrorReporting.so, loaded set to " + root.DefaultDataFolder() + "Logs"),
              std::string::npos);

    // So does the console module: it is loaded and fails only at the display.
    const ProcessResult admin = root.Run({"/admin"}, link, {"DISPLAY=:4711"});
    EXPECT_EQ(admin.exitCode, 6);
    EXPECT_TRUE(admin.err.ends_with("the administrator console cannot open: the display cannot be opened\n")) << admin.err;
}

}  // namespace
