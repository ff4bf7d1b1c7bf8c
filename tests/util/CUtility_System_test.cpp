/*
 * Tests CUtility's system helpers against real files, environment variables, a local DNS responder
 * and a recording shell script. They cover error texts, unique names and GUIDs, file and folder
 * lookups, version and OS texts, the host name, MX lookup and opening links. Time-based helpers
 * take a FixedClock so their output is fixed. Fixtures collect log lines through a callback, and
 * the link tests set PATH to a temporary folder so the recording script is the only xdg-open
 * found.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <set>

#include "platform/LogLine.h"
#include "peers/DnsResponder.h"
#include "platform/Version.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TempDir.h"
#include "testsupport/WaitUntil.h"
#include "util/CUtility.h"

namespace {

namespace fs = std::filesystem;

void Touch(const fs::path& path)
{
    std::ofstream(path) << "x";
}

// True when `text` has the shape of `pattern`: 'X' an upper-case hexadecimal digit, 'x' a
// lower-case one, '7' a digit 0 to 7, any other character itself.
bool HasShape(std::string_view text, std::string_view pattern)
{
    if (text.size() != pattern.size())
        return false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool fits = pattern[i] == 'X'   ? std::string_view("0123456789ABCDEF").find(c) != std::string_view::npos
                          : pattern[i] == 'x' ? std::string_view("0123456789abcdef").find(c) != std::string_view::npos
                          : pattern[i] == '7' ? c >= '0' && c <= '7'
                                              : c == pattern[i];
        if (!fits)
            return false;
    }
    return true;
}

TEST(CUtilityGetErrorText, GivesTheSystemTextOrNothing)
{
    EXPECT_EQ(CUtility::GetErrorText(ENOENT), "No such file or directory");
    EXPECT_EQ(CUtility::GetErrorText(ECONNREFUSED), "Connection refused");
    // Unknown and negative codes give empty text, not a generic message.
    EXPECT_EQ(CUtility::GetErrorText(987654), "");
    EXPECT_EQ(CUtility::GetErrorText(-1), "");
}

TEST(CUtilityCreateUniqueName, StartsWithTheWrappedDateNumberFollowedBySmallRandomGroups)
{
    // ((3 * 31) + (2024 * 400) + 5) * 86400 + 10 * 3600 + 20 * 60 + 30, modulo 2^32.
    platform::FixedClock clock(platform::MakeLocalTime(2024, 3, 5, 10, 20, 30));
    for (int i = 0; i < 20; ++i) {
        const std::string name = CUtility::CreateUniqueName(clock);
        // The first eight hex digits are the date number. Each following group of eight is four
        // zeros, a digit 0 to 7 and three hex digits, so it stays below 0x8000.
        EXPECT_TRUE(HasShape(name, "49D1846E00007XXX00007XXX00007XXX")) << name;
    }
}

TEST(CUtilityCreateUniqueName, NamesMadeInTheSameSecondDiffer)
{
    // Seeding the generator with the current second on every call made these equal.
    platform::FixedClock clock(platform::MakeLocalTime(2026, 1, 2, 3, 4, 5));
    // The clock never moves, so all 200 names share one second. The set keeps only distinct names,
    // so 200 of them means no repeat.
    std::set<std::string> names;
    for (int i = 0; i < 200; ++i)
        names.insert(CUtility::CreateUniqueName(clock));
    EXPECT_EQ(names.size(), 200u);
}

TEST(CUtilityCreateGuidText, IsALowerCaseUuidWithoutBraces)
{
    const char* shape = "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx";
    const std::string first = CUtility::CreateGuidText();
    const std::string second = CUtility::CreateGuidText();
    EXPECT_TRUE(HasShape(first, shape)) << first;
    EXPECT_TRUE(HasShape(second, shape)) << second;
    EXPECT_NE(first, second);
}

TEST(CUtilityFileExists, MatchesFilesFoldersAndWildcardsOfTheLastElement)
{
    testsupport::TempDir temp;
    const std::string folder = temp.Folder();
    fs::create_directories(temp.Path() / "spool");
    fs::create_directories(temp.Path() / "empty");
    Touch(temp.Path() / "spool/0123ABCD.mail");
    Touch(temp.Path() / "spool/FEDC.send");
    Touch(temp.Path() / "spool/[x].txt");

    struct Case {
        std::string path;
        bool exists;
    } cases[] = {
        {folder + "spool/0123ABCD.mail", true},
        {folder + "spool/0123ABCD.send", false},
        {folder + "spool", true},
        {folder + "spool/", true},
        {folder + "spool/*.mail", true},
        {folder + "spool/*.bad", false},
        {folder + "spool/????.send", true},
        {folder + "spool/???.send", false},
        {folder + "spool/*", true},
        {folder + "empty/*", false},  // "." and ".." do not count
        {folder + "spool/[x].*", true},  // brackets are no pattern
        {folder + "spool/x.*", false},
        {folder + "missing/*.mail", false},
        {"", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CUtility::FileExists(c.path), c.exists) << c.path;
        EXPECT_EQ(CUtility::IsFilePresent(c.path), c.exists) << c.path;
    }
}

TEST(CUtilityDirectoryExists, TellsFoldersFromFilesWithoutChangingTheCurrentDirectory)
{
    testsupport::TempDir temp;
    Touch(temp.Path() / "file");
    const fs::path before = fs::current_path();

    EXPECT_TRUE(CUtility::DirectoryExists(temp.Folder()));
    // A second argument does not change the result.
    EXPECT_TRUE(CUtility::DirectoryExists(temp.Path().string(), "not used"));
    EXPECT_FALSE(CUtility::DirectoryExists(temp.Folder() + "file"));
    EXPECT_FALSE(CUtility::DirectoryExists(temp.Folder() + "missing/"));
    EXPECT_FALSE(CUtility::DirectoryExists(""));
    // The lookup must leave the process's current directory as it was.
    EXPECT_EQ(fs::current_path(), before);
}

TEST(CUtilityGetFileVersion, KnowsOnlyTheRunningProgram)
{
    testsupport::TempDir temp;
    Touch(temp.Path() / "plain.txt");
    // /proc/self/exe is the test program itself, which reports platform::kProgramVersion; any
    // other file, or a missing one, gives empty text.
    EXPECT_EQ(CUtility::GetFileVersion("/proc/self/exe"), platform::kProgramVersion);
    EXPECT_EQ(CUtility::GetFileVersion(temp.Folder() + "plain.txt"), "");
    EXPECT_EQ(CUtility::GetFileVersion(temp.Folder() + "missing"), "");
}

TEST(CUtilityGetNowText, IsDayMonthYearAndTime)
{
    platform::FixedClock clock(platform::MakeLocalTime(2024, 3, 5, 7, 8, 9));
    EXPECT_EQ(CUtility::GetNowText(clock), "05/03/2024 07:08:09");
}

TEST(CUtilityFormatOsVersionText, Table)
{
    // The pretty name leads, with the other three fields in parentheses. Without it the three
    // fields stand alone, and empty fields add nothing, not even the parentheses.
    struct Case {
        CUtility::OsVersionInfo info;
        const char* text;
    } cases[] = {
        {{"Linux", "6.1.0-18-amd64", "x86_64", "Debian GNU/Linux 12 (bookworm)"},
         "Debian GNU/Linux 12 (bookworm) (Linux 6.1.0-18-amd64 x86_64)"},
        {{"Linux", "6.1.0", "aarch64", ""}, "Linux 6.1.0 aarch64"},
        {{"", "", "", "Some OS"}, "Some OS"},
        {{}, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CUtility::FormatOsVersionText(c.info), c.text) << c.text;
}

TEST(CUtilityGetWindowsVersionText, AppendsThePrettyNameOfOsReleaseBelowTheRoot)
{
    testsupport::TempDir root;
    testsupport::ScopedEnv env("SORVANE_ROOT", root.Path().c_str());
    fs::create_directories(root.Path() / "usr/lib");
    // PRETTY_NAME is quoted with backslash-escaped quotes, which must be unquoted; the other keys
    // are ignored.
    std::ofstream(root.Path() / "usr/lib/os-release") << "NAME=Other\nPRETTY_NAME=\"Test \\\"Linux\\\" 1\"\nID=test\n";

    std::string text = "#Windows Version: ";
    // SORVANE_ROOT points the reader at the temporary root, so its os-release is used. The call
    // appends the formatted text to the given string and returns the fields.
    const CUtility::OsVersionInfo info = CUtility::GetWindowsVersionText(text);
    EXPECT_EQ(info.prettyName, "Test \"Linux\" 1");
    EXPECT_FALSE(info.sysname.empty());
    EXPECT_EQ(text, "#Windows Version: " + CUtility::FormatOsVersionText(info));
}

TEST(CUtilityGetLocalComputerName, IsTheHostNameWithoutItsDomain)
{
    const std::string name = CUtility::GetLocalComputerName();
    EXPECT_FALSE(name.empty());
    // No dot may remain in the name.
    EXPECT_EQ(name.find('.'), std::string::npos) << name;
}

struct LogLine {
    int level;
    int kind;
    std::string text;
};

class CUtilityGetMXServer : public testing::Test {
protected:
    LogLineWriter Writer()
    {
        return [this](int level, int kind, std::string_view text) { m_lines.push_back({level, kind, std::string(text)}); };
    }

    platform::DnsOptions Options(const testsupport::DnsResponder& server)
    {
        // Points lookups at the local responder on its port, with a generous wait.
        return {platform::NameServer{"127.0.0.1", server.Port()}, testsupport::kGenerousWait};
    }

    std::vector<LogLine> m_lines;
};

TEST_F(CUtilityGetMXServer, GivesTheMostPreferredExchangerOfTheDomainAfterTheFirstAt)
{
    // The two exchangers have preferences 30 and 10, and the lower number wins. quiet.test has
    // only an A record, and missing.test answers NXDOMAIN.
    testsupport::DnsResponder server(R"({"mx": {"example.test": [[30, "backup.example.test"],
                                                              [10, "primary.example.test"]]},
                                        "a": {"quiet.test": "192.0.2.7"},
                                        "nxdomain": ["missing.test"]})");
    EXPECT_EQ(CUtility::GetMXServer("postmaster@example.test", Writer(), Options(server)), "primary.example.test");
    // The domain comes after the first '@'. A domain without MX records gives empty text and logs
    // nothing.
    EXPECT_EQ(CUtility::GetMXServer("quiet.test@quiet.test", Writer(), Options(server)), "");
    EXPECT_TRUE(m_lines.empty());

    EXPECT_EQ(CUtility::GetMXServer("user@missing.test", Writer(), Options(server)), "");
    ASSERT_EQ(m_lines.size(), 1u);
    EXPECT_EQ(m_lines[0].level, LogLevelNormal);
    EXPECT_EQ(m_lines[0].kind, LogKindSend);
    // rfind with start 0 only looks at position 0, so this is a starts-with check; the text after
    // the prefix is not compared.
    EXPECT_EQ(m_lines[0].text.rfind("Unable to perform a DNS MX lookup for the domain \"missing.test\"), Error Code:", 0),
              0u)
        << m_lines[0].text;
}

TEST_F(CUtilityGetMXServer, AddressWithoutADomainIsLoggedWithoutAQuery)
{
    // No name server is reachable at this port, so a query would fail differently.
    const platform::DnsOptions nowhere{platform::NameServer{"127.0.0.1", 9}, std::chrono::seconds(1)};
    // A missing '@', nothing after it, and empty text each log one line quoting the address.
    for (const char* address : {"postmaster", "postmaster@", ""}) {
        m_lines.clear();
        EXPECT_EQ(CUtility::GetMXServer(address, Writer(), nowhere), "");
        ASSERT_EQ(m_lines.size(), 1u) << address;
        EXPECT_EQ(m_lines[0].text, "Unable to determine the domain for the email address \"" + std::string(address) + "\"");
        EXPECT_EQ(m_lines[0].kind, LogKindSend);
    }
}

// A stand-in for xdg-open that records its arguments, one a line, and exits with $OPENER_EXIT.
class CUtilityOpenHyperlink : public testing::Test {
protected:
    void SetUp() override
    {
        const fs::path opener = m_bin.Path() / "xdg-open";
        std::ofstream(opener) << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"$OPENER_RECORD\"\nexit \"${OPENER_EXIT:-0}\"\n";
        // owner_all gives the owner execute rights, so a PATH lookup can run the script.
        fs::permissions(opener, fs::perms::owner_all);
    }

    std::string Recorded() const
    {
        std::ifstream file(m_bin.Path() / "record");
        return std::string(std::istreambuf_iterator<char>(file), {});
    }

    // Members start in declaration order, so the folder exists before the two variables below take
    // their paths from it.
    testsupport::TempDir m_bin;
    // PATH holds only this folder, so no other xdg-open can be found.
    testsupport::ScopedEnv m_path{"PATH", m_bin.Path().c_str()};
    testsupport::ScopedEnv m_record{"OPENER_RECORD", (m_bin.Path() / "record").c_str()};
};

TEST_F(CUtilityOpenHyperlink, LinkReachesTheOpenerAsOneArgumentWithoutAShell)
{
    // Holds ';', '$', '&', backticks and quotes that a shell would act on.
    const std::string link = "http://example.test/?a=1;touch $HOME/x&b=`id` \"q\"";
    EXPECT_TRUE(CUtility().OpenHyperlink(link));
    // '1' on the first line means exactly one argument arrived, and it equals the link unchanged.
    EXPECT_EQ(Recorded(), "1\n" + link + "\n");
}

TEST_F(CUtilityOpenHyperlink, FailureOfTheOpenerIsReportedWithItsReason)
{
    testsupport::ScopedEnv exit("OPENER_EXIT", "3");
    testing::internal::CaptureStderr();
    // Exit status 3 maps to the no-associated-application text. With the third argument 1, that
    // text goes to stderr after a header line.
    EXPECT_FALSE(CUtility().OpenHyperlink("www.example.test", 0, 1));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Unable to open hyper link:\nThere is no application associated with the given filename extension.\n");
}

TEST_F(CUtilityOpenHyperlink, MissingOpenerFailsQuietlyWithoutShowErrors)
{
    fs::remove(m_bin.Path() / "xdg-open");
    testing::internal::CaptureStderr();
    // With default arguments a missing opener writes nothing to stderr.
    EXPECT_FALSE(CUtility().OpenHyperlink("file:///tmp/x"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(CUtilityHyperlinkErrorText, Table)
{
    EXPECT_EQ(CUtility::HyperlinkErrorText(2), "File was not found.");
    EXPECT_EQ(CUtility::HyperlinkErrorText(0), "OS is out of memory or resources.");
    // Unknown codes show the number in decimal and hex, 99 = 0x63.
    EXPECT_EQ(CUtility::HyperlinkErrorText(99), "Unknown Error (99=0x63) occurred.");
}

}  // namespace
