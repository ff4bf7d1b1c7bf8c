/*
 * Tests RegistryStore, an INI file under SORVANE_ROOT whose sections are key paths and whose
 * values are typed text: sz, dword, hex and datetime. The fixture's members must stay in their
 * declared order, so the environment variable is set before the store is built and the store's
 * default path falls inside the temp folder. The tests check exact file text, the file mode,
 * rewrites that keep hand-written lines and byte-order marks, and refusal of names that would not
 * read back. ParseRegistryValue, FormatRegistryValue and OleDateTime conversion are tested
 * directly.
 */
#include "platform/RegistryStore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

#include "testsupport/FileText.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TempDir.h"

namespace fs = std::filesystem;
using platform::OleDateTime;
using platform::RegistryStore;
using platform::RegistryValue;

namespace {

// Used as a section name in the file, spelled with double backslashes in the source.
constexpr const char* kVersionKey = "SOFTWARE\\DRAVEL\\SORVANE\\V4";

class RegistryStoreTest : public ::testing::Test {
protected:
    // Declared before m_root and m_store, so it exists before the environment points at it.
    testsupport::TempDir m_dir;
    testsupport::ScopedEnv m_root{"SORVANE_ROOT", m_dir.Path().c_str()};
    // Built last, after SORVANE_ROOT is set, so File() is the default path below the temp folder.
    RegistryStore m_store;

    // Reads a value of kVersionKey and unwraps it; the EXPECTs report a missing or failed read.
    RegistryValue Read(std::string_view name)
    {
        auto value = m_store.ReadValue(kVersionKey, name);
        EXPECT_TRUE(value.Ok());
        EXPECT_TRUE(value.Value().has_value());
        return *value.Value();
    }
};

// 12 December 2026 13:54:30 local time as an OLE automation date.
const OleDateTime kLastCheck{46368.0 + (13 * 3600 + 54 * 60 + 30) / 86400.0, OleDateTime::kValid};

}  // namespace

TEST_F(RegistryStoreTest, LivesBelowTheSystemRoot)
{
    // DefaultPath is derived from SORVANE_ROOT at call time.
    EXPECT_EQ(RegistryStore::DefaultPath(), m_dir.Path() / "etc/dravel/sorvane/registry.ini");
    EXPECT_EQ(m_store.File(), RegistryStore::DefaultPath());
}

TEST_F(RegistryStoreTest, TypedValuesRoundTripInReadableForm)
{
    // The leading blank, the quotes, the backslash and the trailing newline all exercise escaping
    // in sz values.
    const std::string folder = " /var/lib/dravel/Telmora \"Sorvane\" 10/\\x\n";
    ASSERT_TRUE(m_store.WriteValue(kVersionKey, "0099BP", RegistryValue(folder)).Ok());
    ASSERT_TRUE(m_store.WriteValue(kVersionKey, "LastArchiveTime", RegistryValue(std::uint32_t{4000000000u})).Ok());
    ASSERT_TRUE(m_store.WriteValue(kVersionKey, "blob", RegistryValue(platform::RegistryBinary{0, 0xAB, 0xFF})).Ok());
    ASSERT_TRUE(m_store.WriteValue(kVersionKey, "6", RegistryValue(kLastCheck)).Ok());

    // Written as "0099BP" and read as "0099bp", so value names ignore case.
    EXPECT_EQ(std::get<std::string>(Read("0099bp")), folder);
    EXPECT_EQ(std::get<std::uint32_t>(Read("LastArchiveTime")), 4000000000u);
    EXPECT_EQ(std::get<platform::RegistryBinary>(Read("blob")), (platform::RegistryBinary{0, 0xAB, 0xFF}));
    const OleDateTime check = std::get<OleDateTime>(Read("6"));
    // Compared with a tolerance, since the date goes through whole seconds of text.
    EXPECT_NEAR(check.date, kLastCheck.date, 1e-9);
    EXPECT_EQ(check.status, OleDateTime::kValid);

    // In sz text, quotes and backslashes are escaped with a backslash and the newline becomes
    // \x0a. Dwords are decimal, binary data is lowercase hex pairs, and datetime is local time
    // followed by a status word.
    EXPECT_EQ(testsupport::ReadFileText(m_store.File()),
              "[SOFTWARE\\DRAVEL\\SORVANE\\V4]\n"
              "0099BP=sz:\" /var/lib/dravel/Telmora \\\"Sorvane\\\" 10/\\\\x\\x0a\"\n"
              "LastArchiveTime=dword:4000000000\n"
              "blob=hex:00abff\n"
              "6=datetime:2026-12-12 13:54:30 valid\n");
    struct stat info {};
    ASSERT_EQ(stat(m_store.File().c_str(), &info), 0);
    // Only the owner may read or write the store.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(RegistryStoreTest, RewriteReplacesValueAndKeepsOtherLines)
{
    fs::create_directories(m_store.File().parent_path());
    // Hand-written with CRLF line ends and a lowercased section name, so the lookup must ignore
    // case.
    std::ofstream(m_store.File()) << "; written by hand\r\n[software\\dravel\\sorvane\\v4]\r\n6=garbage\r\n"
                                     "other=dword:1\r\n[SOFTWARE\\Other]\r\nx=hex:01\r\n";

    ASSERT_TRUE(m_store.WriteValue(kVersionKey, "6", RegistryValue(kLastCheck)).Ok());

    // Only value 6 changes. The section keeps its own spelling, the comment and the other section
    // survive, and line ends become LF.
    EXPECT_EQ(testsupport::ReadFileText(m_store.File()),
              "; written by hand\n[software\\dravel\\sorvane\\v4]\n6=datetime:2026-12-12 13:54:30 valid\n"
              "other=dword:1\n[SOFTWARE\\Other]\nx=hex:01\n");
    // Only registry.ini is left in the folder, so no temp file remains.
    for (const auto& entry : fs::directory_iterator(m_store.File().parent_path()))
        EXPECT_EQ(entry.path().filename(), "registry.ini");
}

// Fault guarded: of two byte-order marks at the start of the store, one was skipped on reading
// and none written back, so the section behind the second one (hidden while it follows a mark)
// appeared after any write. The store is written back as it was read.
TEST_F(RegistryStoreTest, RewriteKeepsTheByteOrderMarksAndTheSectionBehindThem)
{
    const std::string bom = "\xEF\xBB\xBF";
    // The file begins with two marks, and its section follows the second, so it is not read as a
    // section.
    const std::string hidden = bom + "[SOFTWARE\\Hidden]\nsecret=dword:7\n";
    fs::create_directories(m_store.File().parent_path());
    std::ofstream(m_store.File(), std::ios::binary) << bom << hidden;

    ASSERT_TRUE(m_store.WriteValue(kVersionKey, "LastArchiveTime", RegistryValue(std::uint32_t{1})).Ok());
    // Both marks and the text behind them are kept, and the new section is appended after a blank
    // line.
    EXPECT_EQ(testsupport::ReadFileText(m_store.File()),
              bom + hidden + "\n[SOFTWARE\\DRAVEL\\SORVANE\\V4]\nLastArchiveTime=dword:1\n");
    ASSERT_TRUE(m_store.WriteValue(kVersionKey, "LastArchiveTime", RegistryValue(std::uint32_t{2})).Ok());
    EXPECT_EQ(testsupport::ReadFileText(m_store.File()).rfind(bom + hidden, 0), 0u);
    // The section behind the second mark still does not count as a key after rewriting.
    EXPECT_FALSE(m_store.HasKey("SOFTWARE\\Hidden").Value());

    // One mark: kept, and the section behind it read as before.
    std::ofstream(m_store.File(), std::ios::binary) << bom << "[SOFTWARE\\Shown]\na=dword:1\n";
    // With a single mark, the section is recognized, so "b" is added to it rather than to a new
    // section.
    ASSERT_TRUE(m_store.WriteValue("SOFTWARE\\Shown", "b", RegistryValue(std::uint32_t{2})).Ok());
    EXPECT_EQ(testsupport::ReadFileText(m_store.File()), bom + "[SOFTWARE\\Shown]\na=dword:1\nb=dword:2\n");
}

TEST_F(RegistryStoreTest, MissingAndUnreadableValues)
{
    auto missing = m_store.ReadValue(kVersionKey, "6");
    ASSERT_TRUE(missing.Ok());
    EXPECT_FALSE(missing.Value().has_value());
    // A read of a missing value succeeds empty and leaves no file behind.
    EXPECT_FALSE(fs::exists(m_store.File()));  // reading never creates the file

    fs::create_directories(m_store.File().parent_path());
    // "12x" is no decimal number, so the read is a Permanent failure that quotes the bad text.
    std::ofstream(m_store.File()) << "[" << kVersionKey << "]\nbad=dword:12x\n";
    const auto bad = m_store.ReadValue(kVersionKey, "bad");
    ASSERT_FALSE(bad.Ok());
    EXPECT_EQ(bad.Error().kind, platform::FailureKind::Permanent);
    EXPECT_NE(bad.Error().text.find("dword:12x"), std::string::npos);
}

TEST_F(RegistryStoreTest, NamesThatWouldReadBackDifferentlyAreRefused)
{
    // Each name would parse back differently or not at all: empty, containing '=', with blanks at
    // either end, starting with ';' or '[', or holding a line break.
    const char* badNames[] = {"", "a=b", " lead", "trail ", ";comment", "[section", "line\nbreak"};
    for (const char* name : badNames) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(m_store.WriteValue(kVersionKey, name, RegistryValue(std::uint32_t{1})).Ok());
    }
    // A ']' in a key would end the section header early. After all the refusals, the file must
    // still not exist.
    EXPECT_FALSE(m_store.WriteValue("SOFTWARE\\]", "a", RegistryValue(std::uint32_t{1})).Ok());
    EXPECT_FALSE(fs::exists(m_store.File()));
}

TEST_F(RegistryStoreTest, CreateKeyOnlyOnceAndFailedSaveKeepsOldFile)
{
    ASSERT_TRUE(m_store.CreateKey(kVersionKey).Ok());
    // A second CreateKey differing only in case adds nothing, and the first spelling stays in the
    // file.
    ASSERT_TRUE(m_store.CreateKey("software\\dravel\\sorvane\\v4").Ok());
    EXPECT_EQ(testsupport::ReadFileText(m_store.File()), "[SOFTWARE\\DRAVEL\\SORVANE\\V4]\n");
    EXPECT_TRUE(m_store.HasKey(kVersionKey).Value());

    // A store whose folder is a regular file cannot be written: a failure, not a crash.
    std::ofstream(m_dir.Path() / "file") << "x";
    // Its parent path is a regular file, so saving must fail and leave that file's content as it
    // was.
    const RegistryStore broken(m_dir.Path() / "file" / "registry.ini");
    EXPECT_FALSE(broken.WriteValue(kVersionKey, "6", RegistryValue(kLastCheck)).Ok());
    EXPECT_EQ(testsupport::ReadFileText(m_dir.Path() / "file"), "x");
}

struct TextCase {
    const char* label;
    const char* text;
    bool readable;
};

TEST(RegistryValueText, ParsesOnlyWellFormedValues)
{
    const TextCase cases[] = {
        {"String", "sz:\"a b\"", true},
        {"StringEscapes", "sz:\"\\\\\\\"\\x09\"", true},
        {"StringUnquoted", "sz:abc", false},
        {"StringBadEscape", "sz:\"\\q\"", false},
        {"StringShortHex", "sz:\"\\x4\"", false},
        {"StringInnerQuote", "sz:\"a\"b\"", false},
        {"Dword", "dword:0", true},
        {"DwordTooLarge", "dword:4294967296", false},
        {"DwordNegative", "dword:-1", false},
        {"DwordEmpty", "dword:", false},
        {"HexEmpty", "hex:", true},
        {"HexOdd", "hex:abc", false},
        {"HexBadDigit", "hex:zz", false},
        {"DateTime", "datetime:2026-12-12 13:54:30 valid", true},
        {"DateTimeNullStatus", "datetime:1899-12-30 00:00:00 null", true},
        {"DateTimeNumericStatus", "datetime:2026-12-12 13:54:30 7", true},
        {"DateTimeBadDay", "datetime:2026-02-30 13:54:30 valid", false},
        {"DateTimeBadHour", "datetime:2026-12-12 24:00:00 valid", false},
        {"DateTimeNoStatus", "datetime:2026-12-12 13:54:30", false},
        {"UnknownType", "qword:1", false},
        {"NoType", "plain", false},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(platform::ParseRegistryValue(c.text).Ok(), c.readable);
    }
}

TEST(OleDateTime, ConvertsDatesLikeTheRegistryRecord)
{
    // 29 December 1899 at 06:00 is day -1 and a quarter day. The date is -1.25, the sign applied
    // to the whole value, and it converts back to the same day and hour.
    std::tm local{};
    local.tm_year = 1899 - 1900;
    local.tm_mon = 11;
    local.tm_mday = 29;
    local.tm_hour = 6;
    EXPECT_DOUBLE_EQ(OleDateTime::FromTm(local).date, -1.25);  // before the epoch: fraction counts forward
    const auto back = OleDateTime{-1.25, 0}.ToTm();
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->tm_mday, 29);
    EXPECT_EQ(back->tm_hour, 6);

    // 0.99999999 of a day is 86399.999 seconds, which rounds to 86400, so the time lands on 13
    // December at 00:00.
    const auto rounded = OleDateTime{46368.99999999, 0}.ToTm();  // rounds into the next day
    ASSERT_TRUE(rounded.has_value());
    EXPECT_EQ(rounded->tm_mday, 13);
    EXPECT_EQ(rounded->tm_hour, 0);

    // A trillion days is beyond what ToTm converts, and NaN is refused.
    EXPECT_FALSE((OleDateTime{1e12, 0}.ToTm().has_value()));
    EXPECT_FALSE((OleDateTime{std::nan(""), 0}.ToTm().has_value()));

    // The byte form round-trips to an equal value, and an 11-byte span is refused.
    const auto bytes = kLastCheck.ToBytes();
    EXPECT_EQ(bytes[8], 0);
    EXPECT_EQ(OleDateTime::FromBytes(bytes), kLastCheck);
    EXPECT_FALSE(OleDateTime::FromBytes(std::span<const std::uint8_t>(bytes.data(), 11)).has_value());
}

// A date that ToTm cannot convert is written as hex:, so its exact bytes survive a format and
// parse round trip.
TEST(OleDateTime, DateNoCalendarShowsKeepsItsBytes)
{
    const OleDateTime odd{1e12, 1};
    const std::string text = platform::FormatRegistryValue(odd);
    EXPECT_EQ(text.rfind("hex:", 0), 0u);
    const auto parsed = platform::ParseRegistryValue(text);
    ASSERT_TRUE(parsed.Ok());
    EXPECT_EQ(platform::RegistryValueBytes(parsed.Value()), platform::RegistryValueBytes(odd));
}
