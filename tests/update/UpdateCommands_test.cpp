// Get Latest Version end to end against two local http.servers: a list signed with the test
// key and a package with the right hashes is found, downloaded and installed into a temporary
// program folder (the old file kept as ".old"); a bad signature, a wrong hash, a damaged
// package or an entry that climbs out of the folder change no file and say why. The servers
// are tried in order; when none answers, no check time is stored. Servers and proxies that
// never answer, or answer too late, are dropped for the rest of the command and named once in
// the update log; a package that trickles, takes longer than its size allows or grows too
// large is cut, and the log says which.
#include "update/UpdateCommands.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <sys/stat.h>
#include <zip.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "peers/HttpServer.h"
#include "peers/PeerProcess.h"
#include "peers/ScriptedPeer.h"
#include "testsupport/CapturedLog.h"
#include "testsupport/ImmutableFile.h"
#include "testsupport/ParamLabel.h"
#include "testsupport/ProxyEnvironment.h"
#include "testsupport/TempDir.h"
#include "testsupport/WaitUntil.h"
#include "util/CMD5Digest.h"
#include "util/CUtility.h"

namespace {

using testsupport::HttpServer;
using testsupport::ScriptedPeer;
using testsupport::TempDir;
using namespace update;

using Entries = std::vector<std::pair<std::string, std::string>>;

const std::string kOldProgram = "old program\n";
const std::string kNewProgram = "new program, version 10.0.0.1200\n";

std::string ReadText(const std::filesystem::path& path)
{
    std::stringstream text;
    text << std::ifstream(path, std::ios::binary).rdbuf();
    return text.str();
}

std::filesystem::path Fixture(const char* name)
{
    const char* source = std::getenv("SORVANE_TEST_SOURCE_DIR");
    return std::filesystem::path(source != nullptr ? source : ".") / "tests/fixtures/update" / name;
}

// Base64 of the Ed25519 signature of `content` with the test fixtures' private key.
std::string Sign(const std::string& content)
{
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(Fixture("test-signing-key.pem").c_str(), "r"), &std::fclose);
    EXPECT_TRUE(file);
    std::unique_ptr<EVP_PKEY, void (*)(EVP_PKEY*)> key(PEM_read_PrivateKey(file.get(), nullptr, nullptr, nullptr),
                                                       &EVP_PKEY_free);
    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    EXPECT_EQ(EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key.get()), 1);
    const auto* data = reinterpret_cast<const unsigned char*>(content.data());
    size_t length = 0;
    EVP_DigestSign(context.get(), nullptr, &length, data, content.size());
    std::string signature(length, '\0');
    EXPECT_EQ(EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &length, data,
                             content.size()),
              1);
    return CUtility::Base64Encode(signature, CUtility::Base64NoLineBreaks).bytes;
}

std::string Zip(const Entries& entries)
{
    TempDir folder;
    const std::filesystem::path path = folder.Path() / "package.zip";
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    EXPECT_NE(archive, nullptr);
    for (const auto& [name, content] : entries)
        EXPECT_GE(zip_file_add(archive, name.c_str(), zip_source_buffer(archive, content.data(), content.size(), 0),
                               ZIP_FL_ENC_UTF_8),
                  0);
    EXPECT_EQ(zip_close(archive), 0);
    return ReadText(path);
}

std::string Sha256(const std::string& bytes)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
    std::string hex;
    char two[3];
    for (unsigned int i = 0; i < length; ++i) {
        std::snprintf(two, sizeof two, "%02x", digest[i]);
        hex += two;
    }
    return hex;
}

std::string Md5(const std::string& bytes) { return CMD5Digest().DigestString(bytes); }

const char* const kSignedAt = "2026-12-01T10:00:00Z";

// `more`: further lines of the entry ("Size=100\r\n").
std::string List(const std::string& md5, const std::string& sha256, const std::string& signedAt = kSignedAt,
                 const std::string& version = "10.0.0.1200", const std::string& more = "")
{
    return "[UPDATES]\r\nnum=1\r\nSigned=" + signedAt + "\r\n[1]\r\nTitle=Sorvane 10\r\nVersion=" + version +
           "\r\nFilename=sorvane10\r\nMD5=" + md5 + "\r\nSHA256=" + sha256 + "\r\n" + more;
}

// What one server publishes: the list, its signature and the package "sorvane10.zip".
void Publish(const HttpServer& server, const std::string& list, const std::string& signature,
             const std::string& package)
{
    server.Put("updates.txt", list);
    server.Put("updates.txt.sig", signature);
    if (!package.empty())
        server.Put("sorvane10.zip", package);
}

// A signed list whose package is never served.
void PublishListOnly(const HttpServer& server, const std::string& md5)
{
    const std::string list = List(md5, Sha256("never served"));
    Publish(server, list, Sign(list), "");
}

void PublishGood(const HttpServer& server)
{
    const std::string package = Zip({{"sorvane10", kNewProgram}});
    const std::string list = List(Md5(kNewProgram), Sha256(package));
    Publish(server, list, Sign(list), package);
}

class UpdateCommandsTest : public testing::Test {
protected:
    UpdateCommandsTest()
    {
        std::ofstream(m_program.Path() / "sorvane10", std::ios::binary) << kOldProgram;
        ::chmod((m_program.Path() / "sorvane10").c_str(), 0755);
    }

    UpdateSettings Settings(std::vector<std::string> servers) const
    {
        UpdateSettings settings;
        settings.servers = std::move(servers);
        settings.listFolder = "/";
        settings.publicKeyPem = ReadText(Fixture("test-signing-key.pub.pem"));
        // Bounds a busy machine does not reach while the servers answer; tests of the bounds
        // lower them in m_tune.
        settings.connectTimeout = testsupport::kGenerousWait;
        settings.serverTimeout = testsupport::kGenerousWait;
        settings.commandTimeout = testsupport::kGenerousWait;
        settings.sizeGrace = testsupport::kGenerousWait;
        if (m_tune)
            m_tune(settings);
        return settings;
    }

    LatestVersionResult Run(std::vector<std::string> servers)
    {
        m_updater = std::make_unique<CUpdater>(m_program.Path(), "10.0.0.1100", Settings(std::move(servers)),
                                               m_log.Log(), Registry());
        UpdateCommands commands(*m_updater, m_log.Log());
        return commands.GetLatestVersion();
    }

    CRegistry Registry() const
    {
        return CRegistry("DRAVEL\\SORVANE", platform::RegistryStore(m_registry.Path() / "registry.ini"));
    }

    std::string LastCheck() const
    {
        return CUpdater(m_program.Path(), "", Settings({}), m_log.Log(), Registry()).GetLastUpdateTime();
    }

    // The program folder as it was before: the old program, nothing beside it.
    void ExpectUnchanged() const
    {
        EXPECT_EQ(ReadText(m_program.Path() / "sorvane10"), kOldProgram);
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_program.Path()))
            names.push_back(entry.path().filename().string());
        EXPECT_EQ(names, std::vector<std::string>{"sorvane10"});
        EXPECT_FALSE(std::filesystem::exists(m_program.Path().parent_path() / "x"));
    }

    static std::string Origin(const HttpServer& server) { return "http://127.0.0.1:" + std::to_string(server.Port()); }

    // How often the update log names `server` in a line of the failed check.
    size_t FailureLinesOf(const std::string& server) const
    {
        const std::string text = m_log.AllText();
        const std::string line = "Update check: " + server + ": ";
        size_t count = 0;
        for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1))
            ++count;
        return count;
    }

    // Every server was dropped for a time-out: the command says so, stores no check time,
    // and the update log names each server once, with `why` and that it was not asked again.
    void ExpectEveryServerDropped(const LatestVersionResult& result, const std::vector<std::string>& servers,
                                  const std::vector<std::string>& why) const
    {
        EXPECT_TRUE(result.checkFailed);
        EXPECT_EQ(result.message, "Update check failed: no update server answered within 1 s.");
        EXPECT_EQ(LastCheck(), "");
        const std::string log = m_log.AllText();
        for (size_t i = 0; i < servers.size(); ++i) {
            EXPECT_EQ(FailureLinesOf(servers[i]), 1u) << log;
            EXPECT_NE(log.find("Update check: " + servers[i] + ": " + why[i]), std::string::npos) << log;
        }
        EXPECT_NE(log.find("Update check failed: no update server answered within 1 s."), std::string::npos) << log;
        EXPECT_NE(log.find("; not asked again by this update command"), std::string::npos) << log;
        EXPECT_EQ(ReadText(m_program.Path() / "sorvane10"), kOldProgram);
    }

    // The program folder lies one level down in a folder of its own, so that a package entry
    // climbing out of it ("../x") is looked for where nothing else can have put it.
    class ProgramFolder {
    public:
        ProgramFolder() { std::filesystem::create_directory(Path()); }
        std::filesystem::path Path() const { return m_root.Path() / "program"; }

    private:
        TempDir m_root;
    };

    CapturedLog m_log;
    ProgramFolder m_program;
    TempDir m_registry;
    std::unique_ptr<CUpdater> m_updater;
    std::function<void(UpdateSettings&)> m_tune;
};

TEST_F(UpdateCommandsTest, SignedUpdateIsInstalledAndKeepsOld)
{
    HttpServer server;
    PublishGood(server);
    const LatestVersionResult result = Run({Origin(server)});
    EXPECT_EQ(result.check.result, 1);
    ASSERT_EQ(result.installs.size(), 1u);
    EXPECT_EQ(result.installs[0].state, EntryState::Installed) << result.installs[0].text;
    EXPECT_TRUE(result.restartNeeded);
    EXPECT_EQ(result.message, "Please restart Sorvane 10");
    EXPECT_EQ(ReadText(m_program.Path() / "sorvane10"), kNewProgram);
    EXPECT_EQ(ReadText(m_program.Path() / "sorvane10.old"), kOldProgram);
    struct stat status {};
    ASSERT_EQ(::stat((m_program.Path() / "sorvane10").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0755u) << "the new program stays executable";
    EXPECT_FALSE(std::filesystem::exists(m_program.Path() / kWorkingFolderName));
    EXPECT_NE(LastCheck(), "");
}

// The update log names each step on the program folder. The program being replaced may be
// running: the rename leaves an open file with its old content, and the path gives the new one.
TEST_F(UpdateCommandsTest, InstallStepsAreLoggedAndAnOpenProgramIsReplaced)
{
    std::ofstream(m_program.Path() / "sorvane10.old", std::ios::binary) << "older program\n";
    std::ifstream running(m_program.Path() / "sorvane10", std::ios::binary);
    HttpServer server;
    PublishGood(server);
    const LatestVersionResult result = Run({Origin(server)});
    ASSERT_EQ(result.installs.size(), 1u);
    EXPECT_EQ(result.installs[0].state, EntryState::Installed) << result.installs[0].text;
    const std::string program = (m_program.Path() / "sorvane10").string();
    const std::string old = (m_program.Path() / "sorvane10.old").string();
    const std::string package = (m_program.Path() / kWorkingFolderName / "sorvane10.zip").string();
    const std::string log = m_log.AllText();
    const std::vector<std::string> steps = {"About Install extract " + package + " to " + m_program.Path().string() + " ",
                                            "About delete  " + old + " ",
                                            "About Server Installed sorvane10 " + program + " " + old};
    size_t at = 0;
    for (const std::string& step : steps) {
        at = log.find(step, at);
        EXPECT_NE(at, std::string::npos) << step << "\n" << log;
    }
    std::string stillOpen;
    std::getline(running, stillOpen);
    EXPECT_EQ(stillOpen + "\n", kOldProgram);
    EXPECT_EQ(ReadText(program), kNewProgram);
    EXPECT_EQ(ReadText(old), kOldProgram);
    EXPECT_FALSE(std::filesystem::exists(m_program.Path() / "sorvane10.new"));
}

TEST_F(UpdateCommandsTest, CurrentProgramFindsNothing)
{
    HttpServer server;
    PublishListOnly(server, Md5(kOldProgram));
    const LatestVersionResult result = Run({Origin(server)});
    EXPECT_EQ(result.check.result, 0);
    EXPECT_TRUE(result.downloads.empty());
    EXPECT_EQ(result.message, "No new version available.");
    ExpectUnchanged();
    EXPECT_NE(LastCheck(), "") << "an answered check is stored";
    EXPECT_EQ(server.Requests(), (std::vector<std::string>{"/updates.txt", "/updates.txt.sig"}));
}

// Everything that must not be installed: each leaves the program folder as it was.
struct RefusedCase {
    const char* label;
    std::string (*publish)(const HttpServer&);  // returns a text the outcome must contain
};

std::string WrongHash(const HttpServer& server)
{
    const std::string package = Zip({{"sorvane10", kNewProgram}});
    const std::string list = List(Md5(kNewProgram), Sha256(package + "tampered"));
    Publish(server, list, Sign(list), package);
    return "SHA-256";
}

std::string TruncatedZip(const HttpServer& server)
{
    const std::string whole = Zip({{"sorvane10", kNewProgram}});
    const std::string package = whole.substr(0, whole.size() - 30);
    const std::string list = List(Md5(kNewProgram), Sha256(package));
    Publish(server, list, Sign(list), package);
    return "damaged";
}

std::string ClimbingEntry(const HttpServer& server)
{
    const std::string package = Zip({{"sorvane10", kNewProgram}, {"../x", "outside"}});
    const std::string list = List(Md5(kNewProgram), Sha256(package));
    Publish(server, list, Sign(list), package);
    return "..";
}

std::string WrongMd5(const HttpServer& server)
{
    const std::string package = Zip({{"sorvane10", "something else"}});
    const std::string list = List(Md5(kNewProgram), Sha256(package));
    Publish(server, list, Sign(list), package);
    return "MD5";
}

std::string MissingFile(const HttpServer& server)
{
    const std::string package = Zip({{"readme.txt", kNewProgram}});
    const std::string list = List(Md5(kNewProgram), Sha256(package));
    Publish(server, list, Sign(list), package);
    return "holds no sorvane10";
}

class RefusedUpdates : public UpdateCommandsTest, public testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedUpdates, ChangeNothingAndSayWhy)
{
    HttpServer server;
    const std::string why = GetParam().publish(server);
    const LatestVersionResult result = Run({Origin(server)});
    ASSERT_EQ(result.installs.size(), 1u);
    EXPECT_EQ(result.installs[0].state, EntryState::Refused);
    EXPECT_NE(result.installs[0].text.find(why), std::string::npos) << result.installs[0].text;
    EXPECT_FALSE(result.restartNeeded);
    EXPECT_EQ(result.message.find("restart"), std::string::npos) << result.message;
    ExpectUnchanged();
    EXPECT_NE(m_log.AllText().find("refused"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Packages, RefusedUpdates,
                         testing::Values(RefusedCase{"WrongHash", &WrongHash}, RefusedCase{"TruncatedZip", &TruncatedZip},
                                         RefusedCase{"ClimbingEntry", &ClimbingEntry},
                                         RefusedCase{"WrongMd5", &WrongMd5}, RefusedCase{"MissingFile", &MissingFile}),
                         testsupport::ByLabel());

// A list entry whose file name is no plain name (an absolute one, or ".." that would make the
// download target the program folder itself) is skipped when the list is read: nothing of it
// is fetched or installed, and the update log says why.
TEST_F(UpdateCommandsTest, ListEntryWithoutAPlainFileNameIsSkipped)
{
    for (const std::string fileName : {"\\tmp\\sorvane10", "lists.xml/.."}) {
        SCOPED_TRACE(fileName);
        HttpServer server;
        const std::string package = Zip({{"sorvane10", kNewProgram}});
        const std::string list = "[UPDATES]\nnum=1\nSigned=2026-12-01T10:00:00Z\n[1]\nTitle=t\nVersion=1\nFilename=" + fileName +
                                 "\nMD5=" + Md5(kNewProgram) + "\nSHA256=" + Sha256(package) + "\n";
        Publish(server, list, Sign(list), package);
        const LatestVersionResult result = Run({Origin(server)});
        EXPECT_EQ(result.check.result, 0);
        EXPECT_TRUE(result.downloads.empty());
        EXPECT_TRUE(result.installs.empty());
        ExpectUnchanged();
        EXPECT_EQ(server.Requests(), (std::vector<std::string>{"/updates.txt", "/updates.txt.sig"}));
        EXPECT_NE(m_log.AllText().find("update list entry 1 skipped: the entry name"), std::string::npos);
    }
}

TEST_F(UpdateCommandsTest, BadSignatureCountsAsFailedServer)
{
    HttpServer forged;
    HttpServer good;
    const std::string package = Zip({{"sorvane10", kNewProgram}});
    const std::string list = List(Md5(kNewProgram), Sha256(package));
    Publish(forged, list, Sign(list + "\n"), package);
    PublishGood(good);
    const LatestVersionResult result = Run({Origin(forged), Origin(good)});
    EXPECT_EQ(result.check.server, Origin(good));
    ASSERT_EQ(result.check.failures.size(), 1u);
    EXPECT_NE(result.check.failures[0].find("signature"), std::string::npos) << result.check.failures[0];
    EXPECT_EQ(ReadText(m_program.Path() / "sorvane10"), kNewProgram);
    for (const std::string& request : forged.Requests())
        EXPECT_NE(request, "/sorvane10.zip") << "nothing is fetched on a list that does not verify";
}

// What one server publishes at a time: the program `content` as version `version`, in a list
// signed at `signedAt`.
void PublishRelease(const HttpServer& server, const std::string& content, const std::string& version,
                    const std::string& signedAt)
{
    const std::string package = Zip({{"sorvane10", content}});
    const std::string list = List(Md5(content), Sha256(package), signedAt, version);
    Publish(server, list, Sign(list), package);
}

// An old list and its package served again (by a mirror that fell behind, or an attacker
// between the program and the server) are refused; a newer list may name an older version.
TEST_F(UpdateCommandsTest, AReplayedOlderListIsRefusedAndANewerOneMayRollBack)
{
    const std::string kOlderProgram = "older program, version 10.0.0.0900\n";
    HttpServer server;
    PublishRelease(server, kNewProgram, "10.0.0.1200", "2026-12-01T10:00:00Z");
    EXPECT_EQ(Run({Origin(server)}).installs.size(), 1u);
    ASSERT_EQ(ReadText(m_program.Path() / "sorvane10"), kNewProgram);

    PublishRelease(server, kOlderProgram, "10.0.0.0900", "2026-11-01T10:00:00Z");
    const size_t requestsBefore = server.Requests().size();
    const LatestVersionResult replayed = Run({Origin(server)});
    EXPECT_TRUE(replayed.checkFailed);
    EXPECT_TRUE(replayed.installs.empty());
    EXPECT_EQ(ReadText(m_program.Path() / "sorvane10"), kNewProgram);
    EXPECT_NE(m_log.AllText().find("update list refused: signed at 2026-11-01T10:00:00Z, before the list accepted "
                                   "earlier (signed at 2026-12-01T10:00:00Z)"),
              std::string::npos)
        << m_log.AllText();
    const std::vector<std::string> requests = server.Requests();
    for (size_t i = requestsBefore; i < requests.size(); ++i)
        EXPECT_NE(requests[i], "/sorvane10.zip") << "nothing is fetched on a refused list";

    PublishRelease(server, kOlderProgram, "10.0.0.0900", "2026-12-02T08:00:00Z");
    const LatestVersionResult rollBack = Run({Origin(server)});
    ASSERT_EQ(rollBack.installs.size(), 1u);
    EXPECT_EQ(rollBack.installs[0].state, EntryState::Installed) << rollBack.installs[0].text;
    EXPECT_EQ(ReadText(m_program.Path() / "sorvane10"), kOlderProgram);
}

TEST_F(UpdateCommandsTest, AListWithoutASigningTimeIsRefused)
{
    HttpServer server;
    PublishRelease(server, kNewProgram, "10.0.0.1200", "");
    const LatestVersionResult result = Run({Origin(server)});
    EXPECT_TRUE(result.checkFailed);
    EXPECT_EQ(ReadText(m_program.Path() / "sorvane10"), kOldProgram);
    EXPECT_NE(m_log.AllText().find("the update list carries no signing time"), std::string::npos);
}

TEST_F(UpdateCommandsTest, FirstHostDownSecondServing)
{
    HttpServer second;
    PublishGood(second);
    const LatestVersionResult result = Run({"http://127.0.0.1:" + std::to_string(testsupport::ClosedTcpPort()), Origin(second)});
    EXPECT_EQ(result.check.server, Origin(second));
    EXPECT_EQ(result.check.failures.size(), 1u);
    ASSERT_EQ(result.installs.size(), 1u);
    EXPECT_EQ(result.installs[0].state, EntryState::Installed);
    EXPECT_EQ(ReadText(m_program.Path() / "sorvane10"), kNewProgram);
}

TEST_F(UpdateCommandsTest, EveryServerFailingStoresNoCheckTime)
{
    HttpServer empty;  // answers 404 for the list
    HttpServer forged;
    const std::string list = List(Md5(kNewProgram), Sha256("x"));
    Publish(forged, list, "bm90IGEgc2lnbmF0dXJl", "");
    const LatestVersionResult result = Run({Origin(empty), Origin(forged)});
    EXPECT_TRUE(result.checkFailed);
    EXPECT_EQ(result.check.result, -1);
    EXPECT_EQ(result.check.failures.size(), 2u);
    EXPECT_EQ(result.message, "Update check failed 5 times.");
    EXPECT_TRUE(result.downloads.empty());
    EXPECT_EQ(LastCheck(), "");
    EXPECT_EQ(empty.Requests().size(), static_cast<size_t>(UpdateCommands::kMaxChecks));
    EXPECT_NE(m_log.AllText().find("no update server answered"), std::string::npos);
    EXPECT_EQ(ReadText(m_program.Path() / "sorvane10"), kOldProgram);
}

// A program folder the console's user may not write failed every server alike ("mkdir(<program
// folder>/updates): Permission denied"), and the update log ended with "no update server
// answered". The log says what failed, and no server is asked.
TEST_F(UpdateCommandsTest, AWorkingFolderThatCannotBeMadeIsToldAsTheFailure)
{
    HttpServer server;
    PublishGood(server);
    const testsupport::ImmutableFile locked(m_program.Path());  // root may not write it either
    const LatestVersionResult result = Run({Origin(server)});
    EXPECT_TRUE(result.checkFailed);
    EXPECT_EQ(result.check.result, -1);
    EXPECT_TRUE(server.Requests().empty());
    const std::string log = m_log.AllText();
    EXPECT_NE(log.find("Update check failed: mkdir(" + (m_program.Path() / "updates").string() +
                       "): Operation not permitted (no update server was asked)."),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("no update server answered"), std::string::npos) << log;
}

// --- the bounds of an update command, lowered: 1 s to connect and 1 s per server ---

using namespace std::chrono_literals;

void OneSecondPerServer(UpdateSettings& settings)
{
    settings.connectTimeout = 1s;
    settings.serverTimeout = 1s;
}

// Servers that take the request and never answer held the console 10 minutes each, and five
// times over with the retries: each is asked once and dropped. Servers that answer with an
// error just within their time are tried again, as other failures are, but only within what is
// left of their time for the command: then they are dropped too (five checks would have asked
// each five times).
struct SlowServerCase {
    const char* label;
    std::string listFolder;  // a path of the test server that answers late or never
    size_t maxRequests;      // of each server
};

class SlowServers : public UpdateCommandsTest, public testing::WithParamInterface<SlowServerCase> {};

TEST_P(SlowServers, AreDroppedForTheRestOfTheCommand)
{
    const SlowServerCase& c = GetParam();
    HttpServer first;
    HttpServer second;
    m_tune = [&c](UpdateSettings& settings) {
        OneSecondPerServer(settings);
        settings.listFolder = c.listFolder;
    };
    const std::vector<std::string> servers = {Origin(first), Origin(second)};
    const LatestVersionResult result = Run(servers);
    const std::string why = " did not answer the request for " + c.listFolder + "updates.txt within ";
    ExpectEveryServerDropped(result, servers, {servers[0] + why, servers[1] + why});
    for (const HttpServer* server : {&first, &second}) {
        EXPECT_GE(server->Requests().size(), 1u);
        EXPECT_LE(server->Requests().size(), c.maxRequests);
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, SlowServers,
                         testing::Values(SlowServerCase{"Never", "/delay/600000/", 1},
                                         SlowServerCase{"ErrorJustWithinTheirTime", "/delay/700/status/503/", 2}),
                         testsupport::ByLabel());

// A proxy that takes the connection and never answers CONNECT: the log names the proxy.
TEST_F(UpdateCommandsTest, AProxyThatNeverAnswersConnectIsNamed)
{
    ScriptedPeer proxy({ScriptedPeer::Hang()});
    const std::string proxyAddress = "127.0.0.1:" + std::to_string(proxy.Port());
    const testsupport::ProxyEnvironment environment("https_proxy", "http://" + proxyAddress);
    m_tune = OneSecondPerServer;
    const std::vector<std::string> servers = {"https://127.0.0.1:" + std::to_string(testsupport::ClosedTcpPort()),
                                              "https://127.0.0.1:" + std::to_string(testsupport::ClosedTcpPort())};
    const LatestVersionResult result = Run(servers);
    ExpectEveryServerDropped(result, servers,
                             {"the proxy " + proxyAddress + " did not answer CONNECT for " + servers[0] + " within 1 s",
                              "the proxy " + proxyAddress + " did not answer CONNECT for " + servers[1] + " within 1 s"});
}

// No attempt starts once the command's time has passed: the third server is never asked, and
// no check is run again.
TEST_F(UpdateCommandsTest, NoAttemptStartsOnceTheCommandsTimeHasPassed)
{
    std::vector<std::unique_ptr<HttpServer>> running(3);
    std::vector<std::string> servers;
    for (auto& server : running) {
        server = std::make_unique<HttpServer>();
        servers.push_back(Origin(*server));
    }
    m_tune = [](UpdateSettings& settings) {
        settings.commandTimeout = 1s;
        settings.listFolder = "/delay/600/status/503/";
    };
    const LatestVersionResult result = Run(servers);
    EXPECT_TRUE(result.checkFailed);
    EXPECT_EQ(result.message, "Update check failed 1 time.");
    EXPECT_EQ(running[0]->Requests().size(), 1u);
    EXPECT_TRUE(running[2]->Requests().empty());
    EXPECT_EQ(LastCheck(), "");
}

// A package download ends at the first bound it passes, and the update log says which; a
// download that keeps moving is not cut, however long it takes.
struct PackageBoundCase {
    const char* label;
    std::string serverLink;  // where the list says the package is
    void (*tune)(UpdateSettings&);
    std::string cut;  // in the outcome and the update log; empty: installed
    std::string sizeLine = "Size=16384\r\n";  // the list's Size line for the package
};

class PackageBounds : public UpdateCommandsTest, public testing::WithParamInterface<PackageBoundCase> {};

TEST_P(PackageBounds, EndTheDownloadAndSayWhich)
{
    const PackageBoundCase& c = GetParam();
    std::mt19937 random(78);
    std::string filler(40000, '\0');
    for (char& byte : filler)
        byte = static_cast<char>(random());  // no ZIP makes it much smaller
    const std::string package = Zip({{"sorvane10", kNewProgram}, {"filler", filler}});
    const std::string list = List(Md5(kNewProgram), Sha256(package), kSignedAt, "10.0.0.1200",
                                  "ServerLink=" + c.serverLink + "\r\n" + c.sizeLine);
    HttpServer server;
    Publish(server, list, Sign(list), package);
    m_tune = c.tune;
    const LatestVersionResult result = Run({Origin(server)});
    ASSERT_EQ(result.downloads.size(), 1u);
    if (c.cut.empty()) {
        ASSERT_EQ(result.installs.size(), 1u);
        EXPECT_EQ(result.installs[0].state, EntryState::Installed) << result.installs[0].text;
        return;
    }
    EXPECT_EQ(result.downloads[0].state, EntryState::DownloadFailed);
    EXPECT_NE(result.downloads[0].text.find(c.cut), std::string::npos) << result.downloads[0].text;
    EXPECT_NE(m_log.AllText().find("Update sorvane10 not downloaded: "), std::string::npos);
    EXPECT_NE(m_log.AllText().find(c.cut), std::string::npos) << m_log.AllText();
    ExpectUnchanged();
}

INSTANTIATE_TEST_SUITE_P(
    Downloads, PackageBounds,
    testing::Values(
        PackageBoundCase{"Moving", "/trickle/1000/100/",
                         [](UpdateSettings& s) {
                             s.minimumRate = 1000;
                             s.rateWindow = 1s;
                         },
                         ""},
        PackageBoundCase{"Trickling", "/trickle/10/100/",
                         [](UpdateSettings& s) {
                             s.minimumRate = 1000;
                             s.rateWindow = 1s;
                         },
                         "fewer than 1000 bytes a second came over the last 1 s"},
        PackageBoundCase{"PastTheTimeOfItsSize", "/stall/100/",
                         [](UpdateSettings& s) { s.sizeGrace = 1s; },
                         " did not send the whole of /stall/100/sorvane10.zip within 2 s (the time its listed size of "
                         "16384 bytes allows at 16384 bytes a second plus 1 s)"},
        // A list without a Size gives no time of its own: the minimum rate bounds the package.
        PackageBoundCase{"MovingWithoutASize", "/trickle/1000/100/",
                         [](UpdateSettings& s) {
                             s.minimumRate = 1000;
                             s.rateWindow = 1s;
                             s.sizeGrace = 1s;
                         },
                         "", ""},
        PackageBoundCase{"TooLarge", "/", [](UpdateSettings& s) { s.maxDownloadBytes = 4096; },
                         "body larger than 4096 bytes"}),
    testsupport::ByLabel());

TEST_F(UpdateCommandsTest, FailedDownloadIsNotReportedInstalled)
{
    HttpServer server;
    PublishListOnly(server, Md5(kNewProgram));
    const LatestVersionResult result = Run({Origin(server)});
    EXPECT_EQ(result.check.result, 1);
    ASSERT_EQ(result.downloads.size(), 1u);
    EXPECT_EQ(result.downloads[0].state, EntryState::DownloadFailed);
    EXPECT_NE(result.downloads[0].text.find("404"), std::string::npos) << result.downloads[0].text;
    EXPECT_TRUE(result.installs.empty());
    EXPECT_FALSE(result.restartNeeded);
    EXPECT_EQ(result.message, "No update was installed (see the update log).");
    ExpectUnchanged();
}

}  // namespace

// Each check appends the program's files as they are then: after an install in the same console
// session, a second check must see the installed file, not the one of the first check, or it
// offers the same update again and again.
TEST_F(UpdateCommandsTest, SecondCheckAfterAnInstallFindsNothing)
{
    HttpServer server;
    PublishGood(server);
    ASSERT_EQ(Run({Origin(server)}).installs.size(), 1u);
    UpdateCommands again(*m_updater, m_log.Log());
    const UpdateCheckResult second = again.CheckUpdateServers();
    EXPECT_EQ(second.result, 0) << "the installed program is current";
}
