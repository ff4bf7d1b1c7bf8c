// `cmake --install` into a DESTDIR: the program folder /usr/lib/sorvane10 with sorvane10, the
// crash reporter and the console module, the link /usr/bin/sorvane10, and nothing else; the
// installed program, started through the link, finds its libraries and delivers a mail between
// the test peers.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <utility>

#include "MailboxToSink.h"
#include "SorvaneProcess.h"
#include "peers/RunCommand.h"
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
                                     "usr/lib/sorvane10/TelmoraErrorReportingSymbols",
                                     "usr/lib/sorvane10/libsorvane10-console.so",
                                     "usr/lib/sorvane10/TelmoraSorvane.sample.xml"}));
    EXPECT_EQ(fs::read_symlink(destdir.Path() / "usr/bin/sorvane10"), "../lib/sorvane10/sorvane10");
}

// Without the console, a start without configuration offers no console: it names the sample
// installed beside the program.
TEST(Install, BatchComponentLeavesTheConsoleModuleOut)
{
    testsupport::TempDir destdir;
    Install(destdir.Path(), "batch");
    EXPECT_EQ(InstalledFiles(destdir.Path()),
              (std::set<std::string>{"usr/bin/sorvane10", "usr/lib/sorvane10/sorvane10",
                                     "usr/lib/sorvane10/libTelmoraErrorReporting.so",
                                     "usr/lib/sorvane10/TelmoraErrorReportingSymbols",
                                     "usr/lib/sorvane10/TelmoraSorvane.sample.xml"}));
    SorvaneRoot root;
    const std::string exe = (destdir.Path() / "usr/lib/sorvane10/sorvane10").string();
    const ProcessResult run = root.Run({}, (destdir.Path() / "usr/bin/sorvane10").string());
    EXPECT_EQ(run.exitCode, 4) << run.err;
    EXPECT_EQ(run.err, "sorvane10: " + apptest::NoConfigurationText(root, exe, false) + "\n");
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

// What an admin does with the installed sample: copy it into the data folder and put in the
// real servers. Here they are the test peers, reached without TLS; the accounts, passwords and
// addresses stay as the sample has them.
void ExpectInstalledSampleReceivesBothAccountsAndDelivers(const fs::path& destdir)
{
    testsupport::DovecotServer dovecot{
        std::vector<testsupport::MailboxUser>{{"sales@example.net", "secret"}, {"office@example.net", "secret"}}};
    testsupport::SmtpSink sink;
    dovecot.DropMail("sales@example.net", "From: a@partner.test\r\nTo: sales@example.net\r\nSubject: s\r\n\r\nbody\r\n");
    dovecot.DropMail("office@example.net", "From: a@partner.test\r\nTo: anna@example.org\r\nSubject: o\r\n\r\nbody\r\n");

    std::string sample = apptest::ReadAll((destdir / "usr/lib/sorvane10/TelmoraSorvane.sample.xml").string());
    const std::pair<std::string, std::string> servers[] = {
        {"<pophost>pop.example.net</pophost>", "<pophost>127.0.0.1</pophost>"},
        {"<servertype>SPOP3</servertype>", "<servertype>POP3</servertype>"},
        {"<port>995</port>", "<port>" + std::to_string(dovecot.Pop3Port()) + "</port>"},
        {"<pophost>imap.example.net</pophost>", "<pophost>127.0.0.1</pophost>"},
        {"<servertype>SIMAP</servertype>", "<servertype>IMAP</servertype>"},
        {"<port>993</port>", "<port>" + std::to_string(dovecot.ImapPort()) + "</port>"},
        {"Host=\"mail.example.org\" Port=\"25\"", "Host=\"127.0.0.1\" Port=\"" + std::to_string(sink.Port()) + "\""},
    };
    for (const auto& [from, to] : servers) {
        ASSERT_NE(sample.find(from), std::string::npos) << from;
        sample.replace(sample.find(from), from.size(), to);
    }
    SorvaneRoot root;
    fs::create_directories(root.DefaultDataFolder());
    std::ofstream(root.DefaultDataFolder() + "TelmoraSorvane.xml", std::ios::binary) << sample;

    const ProcessResult run = root.Run({}, (destdir / "usr/bin/sorvane10").string());
    EXPECT_EQ(run.exitCode, 0) << run.err;
    std::set<std::string> recipients;
    for (const testsupport::RecordedMail& mail : sink.Mails())
        recipients.insert(mail.recipients.begin(), mail.recipients.end());
    EXPECT_EQ(recipients, (std::set<std::string>{"sales@example.org", "anna@example.org"}))
        << root.LogText(LogKindReceive) << root.LogText(LogKindSend);
    EXPECT_EQ(dovecot.MailCount("sales@example.net"), 0U);
    EXPECT_EQ(dovecot.MailCount("office@example.net"), 1U) << "the office account leaves its mails on the server";
}

TEST(Install, InstalledSampleConfigurationReceivesBothAccountsAndDelivers)
{
    testsupport::TempDir destdir;
    Install(destdir.Path(), "batch");
    ExpectInstalledSampleReceivesBothAccountsAndDelivers(destdir.Path());
}

// The README's one line (an indented line that begins with `start`), or "" when it has none.
std::string ReadmeLine(const std::string& start)
{
    std::istringstream readme(apptest::ReadAll(PROJECT_SOURCE_DIR "/README.md"));
    for (std::string line; std::getline(readme, line);)
        if (line.rfind("    " + start, 0) == 0)
            return line.substr(4);
    return {};
}

std::set<std::string> Words(const std::string& text)
{
    std::istringstream in(text);
    std::set<std::string> words;
    for (std::string word; in >> word;)
        words.insert(word);
    return words;
}

// A mail host as README tells its admin to set it up: the packages README names, then its
// headless build line pasted as it stands (only the build folder is a temporary one, and the
// files are staged with DESTDIR instead of sudo). The packages cannot be installed on a bare
// machine here, so their list is held against what scripts/install-deps --host installs and
// each of them must be installed.
TEST(Install, MailHostBuildsWithReadmesLineAndRunsTheSample)
{
    const std::string apt = "apt-get install --no-install-recommends ";
    const std::string packageLine = ReadmeLine(apt);
    ASSERT_FALSE(packageLine.empty()) << "README names no packages for a mail host";
    const std::set<std::string> packages = Words(packageLine.substr(apt.size()));
    EXPECT_EQ(packages, Words(testsupport::RunCommand({PROJECT_SOURCE_DIR "/scripts/install-deps", "--host", "--list"})));
    for (const std::string& package : packages)
        EXPECT_EQ(testsupport::RunCommand({"dpkg-query", "-W", "-f=${Status}", package}), "install ok installed")
            << package;

    std::string build = ReadmeLine("cmake -S . -B build/host ");
    ASSERT_FALSE(build.empty()) << "README has no headless build line";
    testsupport::TempDir work;
    const fs::path buildFolder = work.Path() / "build";
    const fs::path destdir = work.Path() / "stage";
    for (size_t at = build.find("build/host"); at != std::string::npos; at = build.find("build/host", at))
        build.replace(at, std::string("build/host").size(), buildFolder.string());
    for (size_t at = build.find("sudo "); at != std::string::npos; at = build.find("sudo ", at))
        build.erase(at, 5);
    std::ofstream(work.Path() / "build.sh") << "set -e\ncd '" PROJECT_SOURCE_DIR "'\n" << build << "\n";
    // ccache, where there is one, spares the next run of this test the compilation; its base
    // folder makes the temporary build folder's paths relative, so they match from run to run.
    const std::string command = "DESTDIR='" + destdir.string() + "' CCACHE_BASEDIR='" + work.Path().string() + "' " +
                                "CMAKE_CXX_COMPILER_LAUNCHER=$(command -v ccache || true) " +
                                "CMAKE_C_COMPILER_LAUNCHER=$(command -v ccache || true) sh '" +
                                (work.Path() / "build.sh").string() + "' > '" + (work.Path() / "build.log").string() +
                                "' 2>&1";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << apptest::ReadAll(work.Path() / "build.log");
    EXPECT_FALSE(fs::exists(destdir / "usr/lib/sorvane10/libsorvane10-console.so"));
    ExpectInstalledSampleReceivesBothAccountsAndDelivers(destdir);
}

}  // namespace
