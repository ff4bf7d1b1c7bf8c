// Opening the console on a stored configuration, showing every page and saving writes the same
// files again: no page may change a value the admin did not edit (a routing type the grid has
// no text for, members beyond what a list shows, limits in an older form, and so on).
//   SaveUnchangedSmoke <stored configuration file>
// Exit code 0 when the files are unchanged; the first differing line is printed.
#include <wx/app.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "ConsoleApp.h"
#include "ConsoleFakes.h"
#include "SmokeSupport.h"
#include "config/DataFolder.h"
#include "console/ui/CMainFrame.h"
#include "console/ui/ConsoleStart.h"
#include "testsupport/FileText.h"

using namespace console;
using consoletest::Check;
using consoletest::Settle;
namespace fs = std::filesystem;

namespace {

// The stored configuration of a real installation, with what no page can show as it is: a
// routing type without a text of its own and a domain account with more members than its list
// shows.
void StoreFixture(CSorvane10App& app, const CMasterConfig::FileContext& files, const std::string& storedFile)
{
    CMasterConfig& config = app.m_config;
    config.ReadMasterXml(storedFile, files);
    Check(config.m_bLoaded != 0, "the fixture loads");
    if (!config.m_routingTemplates.empty())
        config.m_routingTemplates.front().DistributionType = 5;
    for (const auto& account : config.m_accounts)
        if (!account->m_members.empty())
            for (int member = 0; member < 1200; ++member)
                account->m_members.push_back(std::make_unique<DomainMember>(
                    "member" + std::to_string(member) + "@example.org", "Member " + std::to_string(member)));
    // Values of the other pages that are valid but not what a page would fill in by itself.
    config.LogLevel = 4;
    config.m_bShortenLog = 1;
    config.m_nShortenLogLength = 777;
    config.m_bArchive = 1;
    config.m_nArchivePeriod = ArchiveDaily;
    config.m_nArchiveDeleteMode = DeleteNever;
    config.m_bMailSizeOn = 1;
    config.m_nMailSizeKB = 2048;
    config.m_strMailSizeFrom = "22:00:00";
    config.m_strMailSizeTo = "06:00:00";
    config.m_bMailLimitOn = 1;
    config.m_nMailLimit = 0;
    kvRSSFramework::CFeedSource feed;
    feed.Description = "News";
    feed.Link = "https://news.example.org/feed.xml";
    feed.Destination = "news@example.org";
    feed.RefreshRate = 2;
    config.m_feeds.push_back(feed);
    config.CheckUpdates = 0;  // no update servers in a test
    Check(config.WriteMasterXml(files).Ok(), "the fixture is stored");
    Check(config.SaveRSSXML(files).Ok(), "the feeds are stored");
    app.m_bNoConfiguration = 0;
    config.m_bModified = 0;
}

void VisitEveryPage(CMainFrame& frame)
{
    for (const NavigationGroup& group : kNavigationGroups)
        for (int command : group.commands)
            if (command != 0) {
                frame.SelectView(command);
                Settle();
            }
    frame.SelectView(ID_VIEW_RECEIVING);
    for (int command = ID_RECEIVE_HEADER_FIELDS; command <= ID_RECEIVE_RSS; ++command) {
        frame.SelectReceiveView(command);
        Settle();
    }
}

// The first line where the two texts differ, for the failure message.
std::string FirstDifference(const std::string& before, const std::string& after)
{
    std::istringstream a(before), b(after);
    std::string lineA, lineB;
    for (int number = 1;; ++number) {
        const bool moreA = static_cast<bool>(std::getline(a, lineA));
        const bool moreB = static_cast<bool>(std::getline(b, lineB));
        if (!moreA && !moreB)
            return "";
        if (!moreA || !moreB || lineA != lineB)
            return "line " + std::to_string(number) + ": before \"" + (moreA ? lineA : "<end>") + "\", after \"" +
                   (moreB ? lineB : "<end>") + "\"";
    }
}

int SaveUnchanged(const std::string& storedFile)
{
    testsupport::TempDir root;
    fs::create_directories(root.Path() / "etc/cron.d");
    ::setenv("SORVANE_ROOT", root.Path().c_str(), 1);  // the scheduler page never touches the machine
    consoletest::ConsoleApp fixture;
    CSorvane10App& app = fixture.app;
    const CMasterConfig::FileContext files{app.m_logging, app.m_strProgramFolder};
    StoreFixture(app, files, storedFile);
    const fs::path mainFile = app.m_strDataFolder + "TelmoraSorvane.xml";
    const std::string before = testsupport::ReadFileText(mainFile);
    const fs::path feedFile = app.m_strDataFolder + "TelmoraSorvaneRss.xml";
    const std::string feedsBefore = testsupport::ReadFileText(feedFile);
    Check(feedsBefore.find("news.example.org") != std::string::npos, "the feed list is stored");
    Check(before.find("DistributionType=\"5\"") != std::string::npos, "the stored file has routing type 5");
    Check(before.find("member1199@example.org") != std::string::npos, "the stored file has all members");

    testsupport::TempDir etc;
    platform::RegistryStore registry(etc.Path() / "registry.ini");
    (void)registry.CreateKey(kProgramRegistryKey);
    consoletest::ScriptedPrompt prompt;
    consoletest::RecordingLauncher launcher;
    const ConsoleStartResult started = StartConsole(
        app, {prompt, launcher, [](const std::string&, const std::string&) { return std::optional<std::string>(); },
              registry});
    Check(started.frame != nullptr, "the frame opens");
    if (started.frame == nullptr)
        return 1;
    Settle();
    VisitEveryPage(*started.frame);
    Check(app.m_config.m_bModified == 0, "showing the pages modified nothing");
    Check(started.frame->SaveSettings(), "save");
    const std::string after = testsupport::ReadFileText(mainFile);
    Check(before == after, "a save after only looking writes the same file; first difference at " +
                               FirstDifference(before, after));
    const std::string feedsAfter = testsupport::ReadFileText(feedFile);
    Check(feedsBefore == feedsAfter, "a save after only looking writes the same feeds; first difference at " +
                                         FirstDifference(feedsBefore, feedsAfter));
    started.frame->Close(true);
    Settle();
    return consoletest::g_smokeFailures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2 || !StartWx()) {
        std::fprintf(stderr, "usage: SaveUnchangedSmoke <stored configuration file> (needs a display)\n");
        return 2;
    }
    wxSetAssertHandler([](const wxString& file, int line, const wxString& func, const wxString& cond, const wxString& msg) {
        Check(false, wxString::Format("wx assertion %s at %s:%d in %s: %s", cond, file, line, func, msg).utf8_string());
    });
    const int code = SaveUnchanged(argv[1]);
    StopWx();
    return code;
}
