#include "logging/CLogging.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <vector>

#include "platform/UniqueFd.h"
#include "testsupport/FileText.h"
#include "testsupport/ImmutableFile.h"
#include "testsupport/ScopedFileSizeLimit.h"
#include "testsupport/TempDir.h"
#include "util/CUtility.h"

namespace fs = std::filesystem;

namespace {

size_t FileCount(const fs::path& folder)
{
    if (!fs::exists(folder))
        return 0;
    return static_cast<size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

class LoggingTest : public ::testing::Test {
protected:
    LoggingTest() : m_clock(platform::MakeLocalTime(2026, 12, 12, 13, 54, 30)), m_logging(m_clock)
    {
        LogSettings settings;
        settings.dataFolder = m_dir.Folder();
        settings.version = "10.1,2";
        settings.windowsVersion = "Debian GNU/Linux 12 (bookworm)";
        m_logging.Configure(settings);
    }

    void Configure(int oldLogFormat, int logLevel)
    {
        LogSettings settings = m_logging.Settings();
        settings.OldLogFormat = oldLogFormat;
        settings.LogLevel = logLevel;
        m_logging.Configure(settings);
    }

    fs::path Logs() const { return m_dir.Path() / "Logs"; }
    std::string SendLog() const { return testsupport::ReadFileText(Logs() / "sorvanesend_2026-12-12.log"); }
    std::string TransferLog() const { return testsupport::ReadFileText(Logs() / "Sorvane_2026-12-12.log"); }

    testsupport::TempDir m_dir;
    platform::FixedClock m_clock;
    CLogging m_logging;
};

const std::string kHeader =
    "#Software: dravel Sorvane\n"
    "#Version: 10.1.2\n"
    "#Windows Version: Debian GNU/Linux 12 (bookworm)\n"
    "#Date: 2026-12-12 13:54:30\n";

}  // namespace

TEST_F(LoggingTest, FirstEntryWritesHeaderLaterEntriesOnlyTheirLine)
{
    m_logging.WriteOldLogEntry(LogLevelNormal, LogKindSend, "first");
    m_clock.Advance(std::chrono::seconds(5));
    m_logging.WriteOldLogEntry(LogLevelNormal, LogKindSend, "second");

    EXPECT_EQ(SendLog(), kHeader + "2026-12-12 13:54:30  first\n2026-12-12 13:54:35  second\n");
    struct stat info {};
    ASSERT_EQ(stat((Logs() / "sorvanesend_2026-12-12.log").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
}

TEST_F(LoggingTest, NewDayStartsNewFileWithHeader)
{
    m_logging.WriteOldLogEntry(LogLevelNormal, LogKindReceive, "before midnight");
    m_clock.Set(platform::MakeLocalTime(2026, 12, 13, 0, 0, 1));
    m_logging.WriteOldLogEntry(LogLevelNormal, LogKindReceive, "after midnight");

    const std::string next = testsupport::ReadFileText(Logs() / "sorvanereceive_2026-12-13.log");
    EXPECT_EQ(next.rfind("#Software: dravel Sorvane\n", 0), 0u);
    EXPECT_NE(next.find("#Date: 2026-12-13 00:00:01\n"), std::string::npos);
    EXPECT_NE(next.find("2026-12-13 00:00:01  after midnight\n"), std::string::npos);
    EXPECT_EQ(testsupport::ReadFileText(Logs() / "sorvanereceive_2026-12-12.log").find("after"), std::string::npos);
}

struct FileNameCase {
    int kind;
    const char* file;  // "" for a kind whose entries are dropped
};

TEST_F(LoggingTest, EachKindHasItsFileOthersAreDropped)
{
    const FileNameCase cases[] = {
        {LogKindReceive, "sorvanereceive_2026-12-12.log"}, {LogKindSend, "sorvanesend_2026-12-12.log"},
        {LogKindRss, "sorvanerss_2026-12-12.log"},         {LogKindAdmin, "sorvaneadmin_2026-12-12.log"},
        {LogKindUpdate, "sorvaneupdate_2026-12-12.log"},   {LogKindReporting, "sorvanereporting_2026-12-12.log"},
        {LogKindTiming, ""}, {4, ""}, {5, ""}, {9, ""}, {-1, ""},
    };
    for (const FileNameCase& c : cases) {
        SCOPED_TRACE(c.kind);
        const size_t before = FileCount(Logs());
        m_logging.WriteOldLogEntry(LogLevelNormal, c.kind, "entry");
        EXPECT_EQ(CLogging::LogFileName(c.kind, "2026-12-12"), c.file);
        if (*c.file == '\0') {
            EXPECT_EQ(FileCount(Logs()), before);
            EXPECT_EQ(m_logging.TodaysLogFilePath(c.kind), "");
        } else {
            EXPECT_NE(testsupport::ReadFileText(Logs() / c.file).find("13:54:30  entry\n"), std::string::npos);
            EXPECT_EQ(m_logging.TodaysLogFilePath(c.kind), (Logs() / c.file).string());
            EXPECT_EQ(CLogging::DailyLogDate(c.file), "2026-12-12");
        }
    }
}

// The names of the daily logs are told from every other file of the Logs folder (crash reports,
// copies, files of other programs), which a support report must not take.
TEST(DailyLogDate, OnlyTheWritersDailyLogNamesHaveADate)
{
    const std::pair<const char*, const char*> cases[] = {
        {"Sorvane_2026-03-10.log", "2026-03-10"},
        {"sorvanereporting_1999-01-31.log", "1999-01-31"},
        {"sorvanesend_2026-03-10.log.bak", nullptr},
        {"sorvanesend_2026-3-10.log", nullptr},
        {"sorvanesend_2026-03-1x.log", nullptr},
        {"sorvanesend_.log", nullptr},
        {"sorvanetiming_2026-03-10.log", nullptr},
        {"2026_03_10_14_30_00_000__sorvane10.exception", nullptr},
        {"copy of sorvanesend_2026-03-10.log", nullptr},
        {"customer-list.xml", nullptr},
    };
    for (const auto& [name, date] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(CLogging::DailyLogDate(name), date == nullptr ? std::nullopt : std::optional<std::string>(date));
    }
}

struct LevelCase {
    int oldLogFormat;
    int logLevel;
    int level;
    bool written;
};

TEST_F(LoggingTest, LevelsAndOldLogFormatDecideWhatIsWritten)
{
    const LevelCase cases[] = {
        {1, 3, LogLevelNormal, true},  {1, 3, LogLevelVerbose, true}, {1, 3, LogLevelDetail, false},
        {1, 4, LogLevelDetail, true},  {1, 1, LogLevelError, false},  {1, 1, LogLevelNormal, true},
        {0, 4, LogLevelNormal, false}, {0, 3, LogLevelError, false},
    };
    for (const LevelCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.oldLogFormat << "/" << c.logLevel << "/" << c.level);
        fs::remove_all(Logs());
        Configure(c.oldLogFormat, c.logLevel);
        m_logging.WriteOldLogEntry(c.level, LogKindAdmin, "text");
        // With logging off not even the header appears.
        EXPECT_EQ(FileCount(Logs()), c.written ? 1u : 0u);
    }
}

// An entry is one line: CR and LF inside it are written as "\r" and "\n", so a header value or
// a server's reply cannot start a line that passes for an entry. Line breaks at the start and
// end are the entry's layout: those at the start go before the time.
TEST_F(LoggingTest, LineBreaksInsideAnEntryAreShownNotWritten)
{
    struct Case {
        const char* label;
        std::string text;
        int removeNewlines;
        std::string written;
    };
    const std::string time = "2026-12-12 13:54:30  ";
    const std::vector<Case> cases = {
        {"RemoveNewlinesDropsLineFeeds", "one\r\ntwo", 1, time + "one\\rtwo\n"},
        {"InnerLineBreaksAreShown", "three\r\nfour", 0, time + "three\\r\\nfour\n"},
        {"ForgedEntryStaysInsideItsLine",
         "header mail value =?x?\r\n2026-12-12 13:54:30  apply rule: forged ~ x condition value: 1", 0,
         time + "header mail value =?x?\\r\\n2026-12-12 13:54:30  apply rule: forged ~ x condition value: 1\n"},
        {"LoneCarriageReturn", "a\rb", 0, time + "a\\rb\n"},
        {"LeadingLineBreakGoesBeforeTheTime", "\n***", 0, "\n" + time + "***\n"},
        {"TrailingLineBreaksStay", "done\n\n", 0, time + "done\n\n\n"},
        {"OnlyLineBreaks", "\n", 0, time + "\n\n"},
        {"Empty", "", 0, time + "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::filesystem::remove_all(Logs());
        m_logging.WriteOldLogEntry(LogLevelNormal, LogKindSend, c.text, c.removeNewlines);
        EXPECT_EQ(SendLog(), kHeader + c.written);
    }
}

TEST_F(LoggingTest, MissingLogsFolderIsCreatedAndEmptyDataFolderWritesNothing)
{
    m_logging.WriteOldLogEntry(LogLevelNormal, LogKindRss, "feed");
    EXPECT_TRUE(fs::is_directory(Logs()));

    LogSettings settings = m_logging.Settings();
    settings.dataFolder.clear();
    m_logging.Configure(settings);
    m_logging.WriteOldLogEntry(LogLevelNormal, LogKindRss, "nowhere");
    m_logging.WriteTransferLog("s", "l", TransferSend, 1, "a", "b", 200);
    EXPECT_EQ(m_logging.TodaysTransferLogPath(), "");
}

// Whatever part of the program wrote a text, a link's password and a connection text's
// password field leave the process masked, in the log file and on the failure line alike.
TEST_F(LoggingTest, PasswordsOfLinksAndConnectionTextsLeaveOnlyMasked)
{
    std::vector<std::string> failures;
    m_logging.SetFailureSink([&](std::string_view text) { failures.emplace_back(text); });
    const std::string text = "GET http://reader:s3cret@127.0.0.1:1/news.xml: refused; user='u' password='p' packet";
    const std::string masked = "GET http://reader:***@127.0.0.1:1/news.xml: refused; user='u' password='***' packet";

    m_logging.WriteOldLogEntry(LogLevelNormal, LogKindSend, text);
    m_logging.ReportFailure(text);

    EXPECT_EQ(SendLog(), kHeader + "2026-12-12 13:54:30  " + masked + "\n");
    EXPECT_EQ(failures, std::vector<std::string>{masked});
}

// Fault guarded: entries that could not be written were lost without a word, and a batch run
// ended as a success. Now the first loss of the process is named through the failure sink, with
// the folder and the reason; lost entries before the sink exists (the start-up lines) do not use
// up that one line.
TEST_F(LoggingTest, UnwritableLogsFolderIsNamedOncePerProcess)
{
    std::ofstream(m_dir.Path() / "Logs") << "a file where the folder belongs";
    m_logging.WriteOldLogEntry(LogLevelNormal, LogKindReceive, "lost before the run");
    std::vector<std::string> failures;
    m_logging.SetFailureSink([&](std::string_view text) { failures.emplace_back(text); });

    m_logging.WriteOldLogEntry(LogLevelNormal, LogKindSend, "lost");
    m_logging.WriteTransferLog("s", "l", TransferSend, 1, "a", "b", 200);
    m_logging.WriteOldLogEntry(LogLevelNormal, LogKindRss, "lost too");

    EXPECT_EQ(testsupport::ReadFileText(m_dir.Path() / "Logs"), "a file where the folder belongs");
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0], "the log folder " + Logs().string() + " cannot be written: open(" +
                               (Logs() / "sorvanesend_2026-12-12.log").string() + "): Not a directory");
}

// The line named the log folder for every lost entry, though a day file that is no regular file
// or a write that failed leaves the folder as it is, and so did a day file the user may not
// write (root's, mode 0640, in the user's own Logs folder). It names the folder where the folder
// keeps the entry out, and the file with the reason otherwise.
TEST_F(LoggingTest, UnwritableLogLineNamesWhatFailed)
{
    const fs::path day = Logs() / "sorvanesend_2026-12-12.log";
    const std::string folder = "the log folder " + Logs().string() + " cannot be written: ";
    const struct {
        const char* label;
        std::function<std::shared_ptr<void>()> spoil;  // what it returns lives while the entry is written
        std::string line;
    } cases[] = {
        {"a folder the user may not write",  // stands in for a folder of root's: the tests run as root
         [&] { return std::make_shared<testsupport::ImmutableFile>(Logs()); },
         folder + "open(" + day.string() + "): Operation not permitted"},
        {"a day file the user may not write",  // stands in for root's file: the tests run as root
         [&] {
             testsupport::WriteFileText(day, kHeader);
             return std::make_shared<testsupport::ImmutableFile>(day);
         },
         "a log file cannot be written: open(" + day.string() + "): Operation not permitted"},
        {"a folder where the day file belongs",
         [&] {
             fs::create_directory(day);
             return nullptr;
         },
         "a log file cannot be written: open(" + day.string() + "): Is a directory"},
        {"a FIFO read by another process",
         [&] {
             EXPECT_EQ(::mkfifo(day.c_str(), 0600), 0);
             return std::make_shared<platform::UniqueFd>(::open(day.c_str(), O_RDONLY | O_NONBLOCK));
         },
         "a log file cannot be written: " + day.string() + " is not a regular file"},
        {"a write that fails",
         [&] {
             testsupport::WriteFileText(day, kHeader);
             return std::make_shared<testsupport::ScopedFileSizeLimit>(kHeader.size());
         },
         "a log file cannot be written: write(" + day.string() + "): File too large"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        fs::remove_all(Logs());
        fs::create_directory(Logs());
        CLogging logging(m_clock);
        logging.Configure(m_logging.Settings());
        std::vector<std::string> failures;
        logging.SetFailureSink([&](std::string_view text) { failures.emplace_back(text); });
        {
            const std::shared_ptr<void> spoiled = c.spoil();
            logging.WriteOldLogEntry(LogLevelNormal, LogKindSend, "lost");
            logging.WriteOldLogEntry(LogLevelNormal, LogKindSend, "lost too");
        }
        EXPECT_EQ(failures, std::vector<std::string>{c.line});
    }
}

// A day file replaced by a symbolic link (to a file elsewhere, or to nothing yet) or by a FIFO
// is not written through: the entry is lost, the target untouched.
TEST_F(LoggingTest, DayFileThatIsASymbolicLinkOrFifoIsNotFollowed)
{
    const fs::path target = m_dir.Path() / "elsewhere.txt";
    const struct {
        const char* label;
        bool targetExists;
        bool fifo;
    } cases[] = {{"link to a file", true, false}, {"dangling link", false, false}, {"fifo", false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        fs::remove_all(Logs());
        fs::remove(target);
        fs::create_directory(Logs());
        if (c.targetExists)
            testsupport::WriteFileText(target, "keep\n");
        const fs::path day = Logs() / "sorvanesend_2026-12-12.log";
        if (c.fifo)
            ASSERT_EQ(::mkfifo(day.c_str(), 0600), 0);
        else
            fs::create_symlink(target, day);
        m_logging.WriteOldLogEntry(LogLevelNormal, LogKindSend, "must not arrive");
        EXPECT_EQ(fs::exists(target), c.targetExists);
        if (c.targetExists) {
            EXPECT_EQ(testsupport::ReadFileText(target), "keep\n");
        }
        EXPECT_EQ(fs::symlink_status(day).type(), c.fifo ? fs::file_type::fifo : fs::file_type::symlink);
    }
}

TEST_F(LoggingTest, TransferLogLineHasEightFieldsAndIsWrittenWhenLoggingIsOff)
{
    Configure(0, 1);
    m_logging.WriteTransferLog("mail.example.com", "Sales", TransferReceive, 1234, "", "Anna Berg <a@example.com>",
                               200);
    m_logging.WriteTransferLog(" smtp ", "Sales", TransferSend, 99, "b@example.com", "a@example.com", 400);

    EXPECT_EQ(TransferLog(),
              "2026-12-12 13:54:30 RETR 200 mail.example.com Sales 1234 - Anna_Berg_<a@example.com> \n"
              "2026-12-12 13:54:30 SEND 400 smtp Sales 99 b@example.com a@example.com \n");
    EXPECT_EQ(m_logging.TodaysTransferLogPath(), (Logs() / "Sorvane_2026-12-12.log").string());
}

TEST_F(LoggingTest, HeaderValueWithLineBreaksCannotForgeTransferLogLines)
{
    m_logging.WriteTransferLog("mx", "Sales", TransferReceive, 10,
                               "x@example.com\r\n2026-12-12 13:54:30 SEND 200 forged", "to@example.com", 200);

    const std::string log = TransferLog();
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1);
    EXPECT_EQ(log,
              "2026-12-12 13:54:30 RETR 200 mx Sales 10 x@example.com__2026-12-12_13:54:30_SEND_200_forged "
              "to@example.com \n");
}

struct FieldCase {
    const char* label;
    std::string text;
    std::string field;
};

TEST(MakeLogField, TrimsMarksEmptyAndReplacesSeparators)
{
    const FieldCase cases[] = {
        {"TwoWords", "Anna Berg", "Anna_Berg"},
        {"OnlyBlanks", "   ", "-"},
        {"Empty", "", "-"},
        {"TrimmedEnds", "\t value \r\n", "value"},
        {"InnerLineBreak", "a\r\nb", "a__b"},
        {"TabAndNul", std::string("a\tb\0c", 5), "a_b_c"},
        {"Delete", "a\x7f" "b", "a_b"},
        {"Utf8Kept", "Jörg Müller", "Jörg_Müller"},
    };
    for (const FieldCase& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(CUtility::MakeLogField(c.text), c.field);
    }
}
