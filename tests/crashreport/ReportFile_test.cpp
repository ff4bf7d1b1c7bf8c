// The report writer's line handling and the report file's creation rules, tested directly.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "testsupport/FileText.h"
#include "testsupport/TempDir.h"
#include "crashreport/ReportFile.h"
#include "crashreport/ReportWriter.h"

namespace {

using crashreport::ReportWriter;

// Runs `write` on a writer over a fresh file and returns what landed in it. The inner braces end
// the writer's life before the descriptor is closed.
std::string Written(void (*write)(ReportWriter&))
{
    testsupport::TempDir folder;
    const std::string path = (folder.Path() / "out").string();
    // O_EXCL makes open fail if "out" already exists; in a fresh temporary folder it cannot.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    {
        ReportWriter out(fd);
        write(out);
    }
    ::close(fd);
    return testsupport::ReadFileText(path);
}

TEST(ReportWriter, FormatsNumbersAsTheReportLinesNeedThem)
{
    const std::string text = Written([](ReportWriter& out) {
        // Hex with a width pads with zeros to it, and without one it prints no padding, in
        // uppercase: 0xB with width 8 gives "0000000B".
        out.Text("Code: 0x").Hex(0xB, 8).Char(' ').Hex(0xDEADBEEFCAFEULL).Char(' ').Dec(-42).Char(' ');
        // UDec(7, 3) pads to "007"; the largest 64-bit value prints as all 20 digits.
        out.UDec(7, 3).Char(' ').Dec(0).Char(' ').UDec(18446744073709551615ULL).EndLine();
    });
    EXPECT_EQ(text, "Code: 0x0000000B DEADBEEFCAFE -42 007 0 18446744073709551615\r\n");
}

TEST(ReportWriter, LongLineIsCutAndStillEndsWithItsLineEnd)
{
    const std::string text = Written([](ReportWriter& out) {
        const std::string longText(10000, 'x');
        out.Char(' ').Text(longText.c_str()).Text("tail").EndLine().Text("next").EndLine();
    });
    const std::size_t firstEnd = text.find("\r\n");
    // The first line, CRLF included, fills the writer's capacity exactly; the 10000 x's and "tail"
    // do not fit.
    ASSERT_EQ(firstEnd + 2, ReportWriter::kCapacity);
    EXPECT_EQ(text.substr(firstEnd - 3, 5), "...\r\n");
    // The cut swallows the rest of the line but not the next line: "next" follows intact.
    EXPECT_EQ(text.substr(firstEnd + 2), "next\r\n");
}

TEST(ReportWriter, CutNeverSplitsAUtf8Character)
{
    const std::string text = Written([](ReportWriter& out) {
        std::string longText;
        while (longText.size() < 5000)
            longText += "\xC3\xA4";  // ä
        // The leading "a" puts every two-byte character at an odd offset.
        out.Text("a").Text(longText.c_str()).EndLine();
    });
    const std::size_t cut = text.find("...");
    ASSERT_NE(cut, std::string::npos);
    EXPECT_EQ(text.substr(cut - 2, 2), "\xC3\xA4");
    // The characters start at offsets 1, 3, 5 and so on, so a cut after whole characters leaves
    // cut − 1 even.
    EXPECT_EQ((cut - 1) % 2, 0u);
}

const crashreport::CrashTime kWhen{2026, 12, 1, 9, 5, 7, 42};
// The name kWhen has to produce: year, month, day, hour, minute, second, then three-digit
// milliseconds, with the program name after the double underscore.
constexpr const char* kName = "2026_12_01_09_05_07_042__sorvane10";

TEST(ReportFile, NameIsTimeStampedAndTheFileOwnerOnly)
{
    testsupport::TempDir folder;
    crashreport::CreatedFile file;
    crashreport::CreateReportFile(folder.Path().c_str(), kWhen, "sorvane10", ".exception", false, file);
    ASSERT_GE(file.fd, 0);
    ::close(file.fd);
    EXPECT_EQ(std::string(file.path), (folder.Path() / (std::string(kName) + ".exception")).string());
    struct stat status {};
    ASSERT_EQ(::stat(file.path, &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600u);
}

TEST(ReportFile, ExistingNameGetsASuffixAndIsNeverOverwritten)
{
    testsupport::TempDir folder;
    const auto first = folder.Path() / (std::string(kName) + ".exception");
    {
        const int fd = ::open(first.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        ASSERT_EQ(::write(fd, "old", 3), 3);
        ::close(fd);
    }
    // A link under the next name must not be followed either.
    const auto second = folder.Path() / (std::string(kName) + "_1.exception");
    // The link has to be skipped like an existing file, not written through.
    ASSERT_EQ(::symlink("/etc/passwd", second.c_str()), 0);
    crashreport::CreatedFile file;
    crashreport::CreateReportFile(folder.Path().c_str(), kWhen, "sorvane10", ".exception", true, file);
    ASSERT_GE(file.fd, 0);
    ::close(file.fd);
    // The suffix counts up past both taken names, "_1" included even though it is only a link.
    EXPECT_EQ(std::string(file.path), (folder.Path() / (std::string(kName) + "_2.exception")).string());
    // The existing report keeps its content.
    EXPECT_EQ(testsupport::ReadFileText(first), "old");
}

TEST(ReportFile, FolderAnybodyMayWriteToIsRefusedUnlessSticky)
{
    testsupport::TempDir folder;
    crashreport::CreatedFile file;
    ASSERT_EQ(::chmod(folder.Path().c_str(), 0777), 0);
    crashreport::CreateReportFile(folder.Path().c_str(), kWhen, "sorvane10", ".exception", false, file);
    // A folder of mode 0777 gets no file, and fd is negative.
    EXPECT_LT(file.fd, 0);
    // The sticky bit is enough for the same folder to be accepted.
    ASSERT_EQ(::chmod(folder.Path().c_str(), 01777), 0);
    crashreport::CreateReportFile(folder.Path().c_str(), kWhen, "sorvane10", ".exception", false, file);
    EXPECT_GE(file.fd, 0);
    ::close(file.fd);
}

TEST(ReportFile, CalendarTimeOfEpochSeconds)
{
    // 951782400 is 2000-02-29 00:00:00 per the comment; adding 13 hours and 61 seconds gives
    // 13:01:01, and the 5 is kept as the milliseconds.
    const crashreport::CrashTime when = crashreport::CalendarTime(951782400 + 3600 * 13 + 61, 5);  // 2000-02-29 13:01:01
    EXPECT_EQ(when, (crashreport::CrashTime{2000, 2, 29, 13, 1, 1, 5}));
    // Before 1970.
    EXPECT_EQ(crashreport::CalendarTime(-1, 0), (crashreport::CrashTime{1969, 12, 31, 23, 59, 59, 0}));
}

}  // namespace
