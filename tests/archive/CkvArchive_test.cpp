// The ZIP wrapper: archives written by it are read back by Python's zipfile byte for byte;
// entries are never replaced; a failed write leaves the earlier archive as it was; names from
// an archive never leave the destination folder.
#include "archive/CkvArchive.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "archive/ArchiveEntryName.h"
#include "archive/ArchiveTestFiles.h"
#include "peers/RunCommand.h"
#include "testsupport/FileText.h"
#include "testsupport/ParamLabel.h"
#include "testsupport/TempDir.h"

using kvArchive::CkvArchive;
using testsupport::EntryNameOf;
using testsupport::ReadFileText;
using testsupport::ReadZipEntries;
using testsupport::WriteFileText;

namespace {

// Fixture that gives each test its own temporary folder; every path it hands out lies inside it,
// and the archive is always test.zip there.
class CkvArchiveTest : public ::testing::Test {
protected:
    // Missing parent folders are created first, so a name such as "spool/x.send" needs no prepared
    // folder; the full path is returned for use as an archive source.
    std::filesystem::path Write(const std::string& name, const std::string& bytes)
    {
        const auto path = m_dir.Path() / name;
        std::filesystem::create_directories(path.parent_path());
        WriteFileText(path, bytes);
        return path;
    }
    std::filesystem::path ArchivePath() const { return m_dir.Path() / "test.zip"; }

    // Writes an archive of the given files (each added with its whole size).
    void WriteArchive(const std::vector<std::filesystem::path>& files)
    {
        CkvArchive archive;
        // An archive left by an earlier call is reopened rather than created, because Create
        // refuses an existing file; this is how repeated calls in one test add to the same
        // archive.
        ASSERT_TRUE(std::filesystem::exists(ArchivePath()) ? archive.OpenForAppend(ArchivePath()).Ok()
                                                           : archive.Create(ArchivePath()).Ok());
        for (const auto& file : files)
            ASSERT_TRUE(archive.AddFile(file, std::filesystem::file_size(file)).Ok());
        // Close is where the archive is written to disk; its error text is printed so that a
        // failed write shows its cause.
        const auto closed = archive.Close();
        ASSERT_TRUE(closed.Ok()) << closed.Error().text;
    }

    testsupport::TempDir m_dir;
};

TEST_F(CkvArchiveTest, EntriesAreFullPathsWithUtf8NamesAndExactBytes)
{
    std::string binary;
    // Because 7919 is odd, multiplying by it modulo 256 maps i onto every byte value in each run
    // of 256, so the data holds zero bytes and bytes that are not UTF-8, and any text conversion
    // or stop at a NUL would change the entry.
    for (int i = 0; i < 70000; ++i)
        binary.push_back(static_cast<char>((i * 7919) % 256));
    // The name holds non-ASCII letters, a non-ASCII dash and blanks, and must be read back under
    // exactly the UTF-8 name that EntryNameOf gives.
    const auto mail = Write("spool/Grüße – Büro.send", "From: a@b\r\n\r\nbody\r\n");
    const auto big = Write("spool/big.send", binary);
    // An empty file must still produce an entry, with no bytes in it.
    const auto empty = Write("spool/empty.send", "");
    WriteArchive({mail, big, empty});

    const auto entries = ReadZipEntries(ArchivePath());
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries.at(EntryNameOf(mail)), "From: a@b\r\n\r\nbody\r\n");
    // A plain boolean check keeps a failure from printing both 70000-byte strings.
    EXPECT_TRUE(entries.at(EntryNameOf(big)) == binary) << "the binary entry differs";
    EXPECT_EQ(entries.at(EntryNameOf(empty)), "");
    // Entry names are relative; a leading slash would make an extracting tool write to an absolute
    // path.
    EXPECT_NE(EntryNameOf(mail).front(), '/');
}

TEST_F(CkvArchiveTest, CreateRefusesAnExistingFileAndAMissingFolder)
{
    // A file that is not a zip stands at the archive path, and Create must neither open nor
    // overwrite it.
    WriteFileText(ArchivePath(), "not a zip");
    CkvArchive archive;
    EXPECT_FALSE(archive.Create(ArchivePath()).Ok());
    // Create does not make missing parent folders.
    EXPECT_FALSE(archive.Create(m_dir.Path() / "missing" / "new.zip").Ok());
    // Neither failed Create leaves the object open.
    EXPECT_FALSE(archive.IsOpen());
    EXPECT_EQ(ReadFileText(ArchivePath()), "not a zip");
}

// Archives hold mails: a new one is readable by its owner only, or also by the data folder's
// group when that folder lets its group read; one that gets no entry or is discarded is gone.
TEST_F(CkvArchiveTest, ANewArchiveIsReadableByItsOwnerOrTheDataFolderGroupOnly)
{
    const auto mail = Write("spool/a.send", "mail");
    const auto dataFolder = m_dir.Path() / "data";
    std::filesystem::create_directories(dataFolder);
    EXPECT_EQ(::chmod(dataFolder.c_str(), 0700), 0);
    // With the folder closed to its group, the archive gets owner-only access and no group.
    EXPECT_EQ(kvArchive::ArchiveAccessBeside(dataFolder).mode, 0600u);
    EXPECT_FALSE(kvArchive::ArchiveAccessBeside(dataFolder).group.has_value());
    // Passing -1 as the owner leaves the owner as it is and changes only the group; the test needs
    // this to succeed where it runs.
    EXPECT_EQ(::chown(dataFolder.c_str(), static_cast<uid_t>(-1), 65534), 0);
    EXPECT_EQ(::chmod(dataFolder.c_str(), 0750), 0);
    const kvArchive::ArchiveAccess groupAccess = kvArchive::ArchiveAccessBeside(dataFolder);
    // Group read on the folder carries over as 0640, together with the folder's group.
    EXPECT_EQ(groupAccess.mode, 0640u);
    EXPECT_EQ(groupAccess.group, std::optional<gid_t>(65534));

    // The mask is zero so the measured modes come from CkvArchive alone; the old mask is put back
    // after the loop.
    const mode_t oldMask = ::umask(0);  // libzip's own choice would be 0666
    // The first pass uses a default ArchiveAccess and the second the group access read above; both
    // must give 0600 while the archive is written.
    for (const kvArchive::ArchiveAccess& access : {kvArchive::ArchiveAccess{}, groupAccess}) {
        std::filesystem::remove(ArchivePath());
        CkvArchive archive;
        ASSERT_TRUE(archive.Create(ArchivePath(), access).Ok());
        struct stat status {};
        ASSERT_EQ(::stat(ArchivePath().c_str(), &status), 0);
        // Even an archive meant for the group is owner-only until Close has finished writing it.
        EXPECT_EQ(status.st_mode & 07777, 0600u) << "while it is written";
        ASSERT_TRUE(archive.AddFile(mail, 4).Ok());
        ASSERT_TRUE(archive.Close().Ok());
        ASSERT_EQ(::stat(ArchivePath().c_str(), &status), 0);
        // After Close, the requested mode and group are applied; a default ArchiveAccess gives
        // 0600 and the process's effective group.
        EXPECT_EQ(status.st_mode & 07777, access.mode);
        EXPECT_EQ(status.st_gid, access.group.value_or(::getegid()));
        EXPECT_EQ(ReadZipEntries(ArchivePath()).size(), 1u);
    }
    ::umask(oldMask);

    std::filesystem::remove(ArchivePath());
    {
        CkvArchive empty;
        ASSERT_TRUE(empty.Create(ArchivePath()).Ok());
        ASSERT_TRUE(empty.Close().Ok());
    }
    // Close with no entries leaves no file at all, not an empty zip.
    EXPECT_FALSE(std::filesystem::exists(ArchivePath())) << "an archive without entries";
    {
        CkvArchive discarded;
        ASSERT_TRUE(discarded.Create(ArchivePath()).Ok());
        ASSERT_TRUE(discarded.AddFile(mail, 4).Ok());
    }
    // Destroying the object without Close removes the file that Create made, even though an entry
    // was added.
    EXPECT_FALSE(std::filesystem::exists(ArchivePath())) << "a discarded archive";
}

TEST_F(CkvArchiveTest, ANameTakenAlreadyGetsANumberedEntryAndTheEarlierEntryStays)
{
    const auto mail = Write("spool/4711.send", "first delivery");
    // The first write creates the archive with "first delivery"; the two later writes append to it
    // through OpenForAppend.
    WriteArchive({mail});
    WriteFileText(mail, "second delivery, other bytes");
    // The same source path gives the same entry name with new bytes, so the first entry stays and
    // a numbered one is added.
    WriteArchive({mail});
    // A third write with the same bytes still adds an entry, numbered 3, so matching content does
    // not cause it to be skipped; numbering starts at 2 for the first repeat.
    WriteArchive({mail});

    const auto entries = ReadZipEntries(ArchivePath());
    const std::string name = EntryNameOf(mail);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries.at(name), "first delivery");
    EXPECT_EQ(entries.at(kvArchive::NumberedEntryName(name, 2)), "second delivery, other bytes");
    EXPECT_EQ(entries.at(kvArchive::NumberedEntryName(name, 3)), "second delivery, other bytes");
}

TEST_F(CkvArchiveTest, NumberedNamesGoBeforeTheExtensionOfTheLastComponent)
{
    // The number goes before the last dot of the last component, after an underscore: "4711.send"
    // with 2 gives "4711_2.send".
    EXPECT_EQ(kvArchive::NumberedEntryName("a/4711.send", 2), "a/4711_2.send");
    // A dot in a folder name is ignored, and a last component without a dot gets the number at its
    // end.
    EXPECT_EQ(kvArchive::NumberedEntryName("a.b/noext", 3), "a.b/noext_3");
    // Only the last dot counts, so "x.tar.gz" splits into "x.tar" and "gz".
    EXPECT_EQ(kvArchive::NumberedEntryName("x.tar.gz", 2), "x.tar_2.gz");
}

// A write that runs into the file-size limit (as a full disk would) fails, and the archive on
// disk is the one from before: libzip writes a temporary file and renames it only on success.
TEST_F(CkvArchiveTest, AFailedWriteLeavesTheEarlierArchiveIntact)
{
    // A valid earlier archive, whose exact bytes are kept for comparison after the failed write.
    WriteArchive({Write("spool/small.send", "small mail")});
    const std::string before = ReadFileText(ArchivePath());
    // Incompressible bytes keep the compressed entry near 400000 bytes, far above the 64 KiB
    // limit, so compression cannot bring it under the limit.
    const std::string large = testsupport::IncompressibleBytes(400000);
    const auto big = Write("spool/large.send", large);

    CkvArchive archive;
    ASSERT_TRUE(archive.OpenForAppend(ArchivePath()).Ok());
    ASSERT_TRUE(archive.AddFile(big, large.size()).Ok());
    bool closed = true;
    // The limit holds only while Close runs; closed starts true so that a Close which never ran
    // does not count as a failure.
    testsupport::WithFileSizeLimit(64 * 1024, [&] { closed = archive.Close().Ok(); });

    EXPECT_FALSE(closed);
    EXPECT_FALSE(archive.IsOpen());
    EXPECT_TRUE(ReadFileText(ArchivePath()) == before) << "the earlier archive changed";
    // Besides the unchanged archive, no temporary file may remain in the folder.
    EXPECT_EQ(testsupport::FolderEntries(m_dir.Path()), (std::vector<std::string>{"spool", "test.zip"}));
}

TEST_F(CkvArchiveTest, AFileThatCannotBeReadIsRefusedAtOnce)
{
    CkvArchive archive;
    ASSERT_TRUE(archive.Create(ArchivePath()).Ok());
    // A missing file is refused in AddFile itself, before Close.
    EXPECT_FALSE(archive.AddFile(m_dir.Path() / "missing.send", 10).Ok());
    std::filesystem::create_symlink(Write("spool/target.send", "x"), m_dir.Path() / "link.send");
    // A symbolic link is refused as well, even though its target exists and is readable.
    EXPECT_FALSE(archive.AddFile(m_dir.Path() / "link.send", 1).Ok());
    // Close succeeds with no entries taken and, as elsewhere, writes no file.
    EXPECT_TRUE(archive.Close().Ok());
    EXPECT_FALSE(std::filesystem::exists(ArchivePath())) << "an archive without entries is not written";
}

TEST_F(CkvArchiveTest, AddFolderTakesEveryFileBelowWhoseNameEndsWithTheEnding)
{
    // The ending is matched without regard to case: ".LOG" counts for "log".
    const auto log = Write("data/Logs/sorvanerecv_2026-03-10.LOG", "log text");
    // No dot is needed: "backlog" ends with "log" and is taken, from another subfolder.
    const auto backlog = Write("data/old/backlog", "ends with log");
    const auto xml = Write("data/TelmoraSorvane.xml", "<xml/>");
    // The name contains "log" but ends in ".1", so it is not taken.
    Write("data/Logs/rotated.log.1", "not taken");
    CkvArchive archive;
    ASSERT_TRUE(archive.Create(ArchivePath()).Ok());
    // AddFolder returns the number of files it added, and each entry gets the name EntryNameOf
    // gives for its full path.
    const auto logs = archive.AddFolder(m_dir.Path() / "data", "log");
    // An ending written with its dot matches the same way.
    const auto xmls = archive.AddFolder(m_dir.Path() / "data", ".xml");
    ASSERT_TRUE(archive.Close().Ok());

    ASSERT_TRUE(logs.Ok() && xmls.Ok());
    EXPECT_EQ(logs.Value(), 2);
    EXPECT_EQ(xmls.Value(), 1);
    const auto entries = ReadZipEntries(ArchivePath());
    // Exactly three entries; the file that does not match is absent.
    EXPECT_EQ(entries, (std::map<std::string, std::string>{{EntryNameOf(log), "log text"},
                                                           {EntryNameOf(backlog), "ends with log"},
                                                           {EntryNameOf(xml), "<xml/>"}}));
}

// A prepared copy goes in under its original's name, with the copy's bytes; a second copy
// named after the same original gets a numbered name instead of replacing the first.
TEST_F(CkvArchiveTest, AFileAddedUnderAnotherNameKeepsItsBytesAndTheOtherName)
{
    const auto original = Write("data/TelmoraSorvane.xml", "<pwd>secret</pwd>");
    const auto copy = Write("copies/1.copy", "<pwd>***</pwd>");
    const auto second = Write("copies/2.copy", "second");
    CkvArchive archive;
    ASSERT_TRUE(archive.Create(ArchivePath()).Ok());
    // The third argument names the original: the entry takes its name, but the bytes come from the
    // copy.
    const auto entry = archive.AddFile(copy, std::filesystem::file_size(copy), original);
    // The same original again finds its name taken, so AddFile returns a numbered name, read here
    // from its result instead of computed.
    const auto numbered = archive.AddFile(second, std::filesystem::file_size(second), original);
    ASSERT_TRUE(archive.Close().Ok());

    ASSERT_TRUE(entry.Ok() && numbered.Ok());
    EXPECT_EQ(entry.Value(), EntryNameOf(original));
    const auto entries = ReadZipEntries(ArchivePath());
    // The original's own bytes never reach the archive; only the copies' bytes appear.
    EXPECT_EQ(entries, (std::map<std::string, std::string>{{EntryNameOf(original), "<pwd>***</pwd>"},
                                                           {numbered.Value(), "second"}}));
    EXPECT_NE(numbered.Value(), entry.Value());
}

// One table row: the name to test and whether CheckEntryName must accept it; label names the
// generated test.
struct EntryNameCase {
    const char* label;
    const char* name;
    bool accepted;
};

class CheckEntryNameTest : public ::testing::TestWithParam<EntryNameCase> {};

TEST_P(CheckEntryNameTest, OnlyRelativeNamesWithoutClimbingAreAccepted)
{
    EXPECT_EQ(kvArchive::CheckEntryName(GetParam().name).Ok(), GetParam().accepted);
}

// Refused: empty names, roots given with '/' or '\\', drive letters, any ".." step with either
// separator, empty components, and components that begin with a dot; a trailing slash for a folder
// entry is accepted.
INSTANTIATE_TEST_SUITE_P(Names, CheckEntryNameTest,
                         ::testing::Values(EntryNameCase{"Plain", "sorvane10", true},
                                           EntryNameCase{"Nested", "plugins/demo.so", true},
                                           EntryNameCase{"Folder", "plugins/", true},
                                           EntryNameCase{"Empty", "", false},
                                           EntryNameCase{"Absolute", "/etc/passwd", false},
                                           EntryNameCase{"BackslashRoot", "\\etc\\passwd", false},
                                           EntryNameCase{"Drive", "C:\\x.dll", false},
                                           EntryNameCase{"Climbs", "../x", false},
                                           EntryNameCase{"ClimbsInside", "a/../../x", false},
                                           EntryNameCase{"ClimbsWithBackslash", "a\\..\\..\\x", false},
                                           EntryNameCase{"DoubleSlash", "a//x", false},
                                           EntryNameCase{"Hidden", "a/.profile", false}),
                         testsupport::ByLabel());

TEST_F(CkvArchiveTest, ExtractWritesBelowTheDestinationAndRefusesClimbingNames)
{
    const auto package = m_dir.Path() / "package.zip";
    // Python writes the package so that entry names stand exactly as given, including climbing and
    // absolute names that CkvArchive itself would refuse to write.
    testsupport::RunCommand({"/usr/bin/python3", "-c",
                             "import sys, zipfile\n"
                             "z = zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED)\n"
                             "z.writestr('bin/sorvane10', b'\\x7fELF program')\n"
                             "z.writestr('../evil', b'outside')\n"
                             "z.writestr('/abs', b'absolute')\n"
                             "z.close()\n",
                             package.string()});
    const auto destination = m_dir.Path() / "install";
    CkvArchive archive;
    ASSERT_TRUE(archive.OpenForReading(package).Ok());
    // Entries lists all three names, the unsafe ones included; they are refused only on
    // extraction.
    const auto entries = archive.Entries();
    ASSERT_TRUE(entries.Ok());
    ASSERT_EQ(entries.Value().size(), 3u);

    // The destination does not exist yet; extraction creates it and the "bin" folder below it.
    const auto extracted = archive.ExtractEntry("bin/sorvane10", destination);
    ASSERT_TRUE(extracted.Ok()) << extracted.Error().text;
    EXPECT_EQ(extracted.Value(), destination / "bin/sorvane10");
    // The literal is split because a hex escape would otherwise take the following E as a further
    // hex digit.
    EXPECT_EQ(ReadFileText(destination / "bin/sorvane10"), "\x7f" "ELF program");
    // Both unsafe names fail, and nothing is written outside the destination or beside the
    // extracted file.
    EXPECT_FALSE(archive.ExtractEntry("../evil", destination).Ok());
    EXPECT_FALSE(archive.ExtractEntry("/abs", destination).Ok());
    EXPECT_FALSE(std::filesystem::exists(m_dir.Path() / "evil"));
    EXPECT_EQ(testsupport::FolderEntries(destination / "bin"), std::vector<std::string>{"sorvane10"});
}

}  // namespace
