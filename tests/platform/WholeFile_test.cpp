/*
 * Tests reading a whole file into memory. A regular file is read byte for byte, also through a
 * symbolic link. A missing file gives an empty value rather than a failure. Anything else standing
 * in the file's place fails with a text that names the path and what stands there. A ceiling
 * bounds the bytes read, and it counts the bytes as they arrive rather than taking the size the
 * file states.
 */
#include "platform/WholeFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "testsupport/FileText.h"
#include "testsupport/NotAFile.h"
#include "testsupport/ParamLabel.h"
#include "testsupport/TempDir.h"

namespace fs = std::filesystem;

namespace {

// Parameterised over the table from NotAFiles. Each entry gives a kind of non-regular entry to put
// in place and the reason text expected after the path.
class NotARegularFile : public testing::TestWithParam<testsupport::NotAFile> {};

// Fault guarded: a FIFO in a settings file's place held the run in open() for good, and a link
// to /dev/zero grew its memory until the process was killed.
TEST_P(NotARegularFile, IsAFileThatCannotBeReadNamedWithWhatStandsThereAndNothingWaits)
{
    testsupport::TempDir dir;
    const fs::path path = dir.Path() / "settings.xml";
    testsupport::PutNotAFile(path, GetParam().kind);
    // The expected text is the path followed directly by the entry's reason, and all three
    // functions must give exactly that text.
    const std::string reason = path.string() + GetParam().reason;

    EXPECT_EQ(platform::WhyNotRegularFile(path), reason);
    const auto opened = platform::OpenRegularFileIfExists(path);
    ASSERT_FALSE(opened.Ok());
    EXPECT_EQ(opened.Error().text, reason);
    const auto read = platform::ReadWholeFileIfExists(path);
    ASSERT_FALSE(read.Ok());
    EXPECT_EQ(read.Error().kind, platform::FailureKind::Temporary);
    EXPECT_EQ(read.Error().text, reason);
}

INSTANTIATE_TEST_SUITE_P(Table, NotARegularFile, testing::ValuesIn(testsupport::NotAFiles()), testsupport::ByLabel());

TEST(WholeFile, ARegularFileIsReadWholeAlsoThroughALinkAndNothingThereIsNoFailure)
{
    testsupport::TempDir dir;
    // The length 32 is passed so that the string keeps the NUL and the bytes after it; built from
    // a C string, it would stop at the NUL. The CR LF must also come back unchanged.
    const std::string bytes("line one\r\nline two\0 after a NUL\n", 32);
    testsupport::WriteFileText(dir.Path() / "file", bytes);
    fs::create_symlink(dir.Path() / "file", dir.Path() / "link");

    for (const char* name : {"file", "link"}) {
        EXPECT_EQ(platform::WhyNotRegularFile(dir.Path() / name), std::nullopt) << name;
        const auto read = platform::ReadWholeFileIfExists(dir.Path() / name);
        ASSERT_TRUE(read.Ok()) << read.Error().text;
        EXPECT_EQ(read.Value(), bytes) << name;
    }
    // A missing path does not count as a non-regular file, and reading it succeeds with no value.
    EXPECT_EQ(platform::WhyNotRegularFile(dir.Path() / "missing"), std::nullopt);
    const auto missing = platform::ReadWholeFileIfExists(dir.Path() / "missing");
    ASSERT_TRUE(missing.Ok());
    EXPECT_EQ(missing.Value(), std::nullopt);
}

struct CeilingCase {
    const char* label;
    std::size_t bytes;
    bool read;
};

class WholeFileCeiling : public testing::TestWithParam<CeilingCase> {};

TEST_P(WholeFileCeiling, AFileIsReadUpToTheCeilingAndNoByteFurther)
{
    testsupport::TempDir dir;
    const fs::path path = dir.Path() / "record";
    testsupport::WriteFileText(path, std::string(GetParam().bytes, 'x'));
    // With a ceiling of 100000, a file of exactly 100000 bytes is read. A file of 100001 bytes
    // fails, and so does one of 1000000, which takes several chunks to reach the limit.
    const auto read = platform::ReadWholeFileIfExists(path, 100000);
    ASSERT_EQ(read.Ok(), GetParam().read);
    if (read.Ok())
        EXPECT_EQ(read.Value()->size(), GetParam().bytes);
    else
        EXPECT_EQ(read.Error().text, "read(" + path.string() + "): the file holds more than 100000 bytes, the most "
                                                               "the program reads of it");
}

INSTANTIATE_TEST_SUITE_P(Table, WholeFileCeiling,
                         testing::Values(CeilingCase{"Empty", 0, true}, CeilingCase{"AtTheCeiling", 100000, true},
                                         CeilingCase{"OneByteOver", 100001, false},
                                         CeilingCase{"ManyChunksOver", 1000000, false}),
                         testsupport::ByLabel());

// The ceiling counts what arrives: a file that states 0 bytes (as /proc's files do) is read to
// its end, and cut past the ceiling.
TEST(WholeFile, TheSizeAFileStatesIsNotTrusted)
{
    const fs::path status = "/proc/self/status";
    struct stat info {};
    ASSERT_EQ(::stat(status.c_str(), &info), 0);
    // Precondition of the test: the kernel reports a size of 0 for this file, so a reader that
    // trusted st_size would read nothing.
    ASSERT_EQ(info.st_size, 0);
    const auto read = platform::ReadWholeFileIfExists(status);
    ASSERT_TRUE(read.Ok()) << read.Error().text;
    EXPECT_NE(read.Value()->find("Name:"), std::string::npos);
    // The status text is longer than 16 bytes, so the read must fail with that ceiling.
    EXPECT_FALSE(platform::ReadWholeFileIfExists(status, 16).Ok());
}

TEST(WholeFile, TheCeilingIsNamedInMiB)
{
    testsupport::TempDir dir;
    const fs::path path = dir.Path() / "record";
    testsupport::WriteFileText(path, std::string(2 * 1024 * 1024 + 1, 'x'));
    const auto read = platform::ReadWholeFileIfExists(path, 2 * 1024 * 1024);
    ASSERT_FALSE(read.Ok());
    // With a ceiling of 2 * 1024 * 1024 bytes, the message gives it as 2 MiB instead of the byte
    // count it shows for 100000.
    EXPECT_NE(read.Error().text.find("more than 2 MiB,"), std::string::npos) << read.Error().text;
    EXPECT_EQ(platform::kWholeFileCeiling, 256u * 1024 * 1024);
}

}  // namespace
