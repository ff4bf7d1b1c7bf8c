// Where each entry is fetched from and stored: the object path from the server link, the
// entry's folder or the list folder, and the local file in the working folder.
#include "update/CUpdater.h"

#include <gtest/gtest.h>

#include "testsupport/CapturedLog.h"
#include "testsupport/ParamLabel.h"
#include "testsupport/TempDir.h"

namespace {

using namespace update;

// Each case gives one list entry's file name, folder, server link and package flag, and the object
// path and local file name the updater must derive from them.
struct PathCase {
    const char* label;
    const char* fileName;
    const char* folder;
    const char* serverLink;
    // Nonzero marks a package: every such case expects the file's extension to become ".zip", as
    // "sorvane10.exe" becomes "sorvane10.zip" and "sorvane10" gains it.
    int package;
    const char* objectPath;
    const char* localName;
};

class DownloadPaths : public testing::TestWithParam<PathCase> {};

TEST_P(DownloadPaths, FollowTheEntry)
{
    CapturedLog log;
    testsupport::TempDir program;
    // The default settings supply the list folder that the cases without a folder or server link
    // expect, "/dwnld/updates/sorvane10/x86/rode/".
    UpdateSettings settings = DefaultUpdateSettings();
    const CUpdater updater(program.Path(), "10.0", settings, log.Log(),
                           CRegistry("DRAVEL\\SORVANE", platform::RegistryStore(program.Path() / "registry.ini")));
    tagINFOVERSION entry;
    entry.strFileName = GetParam().fileName;
    entry.strFolder = GetParam().folder;
    entry.strServerLink = GetParam().serverLink;
    entry.bPackage = GetParam().package;
    EXPECT_EQ(updater.ObjectPathOf(entry), GetParam().objectPath);
    // Whatever the object path, the local copy lies in the program folder's "updates" subfolder
    // under the bare downloaded name.
    EXPECT_EQ(updater.LocalFileOf(entry), program.Path() / "updates" / GetParam().localName);
}

// A server link takes precedence over the folder only for packages and is joined without doubling
// a slash ("/pkgs/" gives "/pkgs/x.zip"). A backslashed subfolder in the name is dropped
// ("sub\\tool.so" gives "tool.zip").
INSTANTIATE_TEST_SUITE_P(
    Entries, DownloadPaths,
    testing::Values(PathCase{"PackageInItsFolder", "sorvane10.exe", "folder", "", 1, "folder/sorvane10.zip", "sorvane10.zip"},
                    PathCase{"ServerLinkWins", "x.dll", "folder", "/pkgs", 1, "/pkgs/x.zip", "x.zip"},
                    PathCase{"ServerLinkWithSlash", "x.dll", "", "/pkgs/", 1, "/pkgs/x.zip", "x.zip"},
                    PathCase{"PackageWithoutFolder", "sorvane10", "", "", 1,
                             "/dwnld/updates/sorvane10/x86/rode/sorvane10.zip", "sorvane10.zip"},
                    PathCase{"PlainFileInFolder", "rules.xml", "data", "/ignored", 0, "data/rules.xml", "rules.xml"},
                    PathCase{"PlainFileWithoutFolder", "rules.xml", "", "", 0, "/dwnld/updates/sorvane10/x86/rode/rules.xml",
                             "rules.xml"},
                    PathCase{"SubfolderName", "sub\\tool.so", "", "", 1, "/dwnld/updates/sorvane10/x86/rode/tool.zip",
                             "tool.zip"}),
    testsupport::ByLabel());

}  // namespace
