#include "console/ui/ConsoleStart.h"

#include <wx/app.h>
#include <wx/dirdlg.h>
#include <wx/display.h>
#include <wx/init.h>

#include "app/CSorvane10App.h"
#include "console/backend/AppBackend.h"
#include "console/backend/ConfigImport.h"
#include "console/model/ScreenSize.h"
#include "console/ui/CDelayMessageBoxDialog.h"
#include "console/ui/CDlgRegexTester.h"
#include "console/ui/CMainFrame.h"
#include "console/ui/CSetupWizard.h"
#include "console/ui/CSplashWnd.h"
#include "console/ui/CTaskPropertiesDialog.h"
#include "console/ui/ConsoleLanguage.h"
#include "console/ui/WxServices.h"
#include "platform/StringIds.h"
#include "platform/StringTable.h"
#include "tasks/CommandRunner.h"
#include "tasks/ScheduledTask.h"
#include "util/FormatText.h"

namespace console {

namespace {

constexpr const char* kNoAdministrator =
    "Currently logged on user has no administrator rights or UAC is enabled. Configuration of Sorvane is limited "
    "to your credentials.";
constexpr const char* kConfigRenamed = "%s\nconfig file '%s' renamed to '%s'";

class ConsoleWxApp : public wxApp {
public:
    bool OnInit() override { return true; }
};

// The screen of the console in device-independent pixels.
wxSize ScreenSizeInDip()
{
    const wxRect area = wxDisplay(0u).GetGeometry();
    const double scale = wxDisplay(0u).GetScaleFactor();
    return {static_cast<int>(area.width / scale), static_cast<int>(area.height / scale)};
}

void OfferImport(CSorvane10App& app, ConsoleStartOptions& options)
{
    if (app.m_bNoConfiguration == 0 || !options.prompt.AskYesNo(platform::LoadString(string_id::kImportQuestion),
                                                                PromptIcon::Question))
        return;
    const auto folder = options.chooseFolder(platform::LoadString(string_id::kImportFolderTitle),
                                             ImportStartFolder(app.m_strDataFolder));
    if (!folder)
        return;
    if (auto imported = ImportConfiguration(app, *folder); !imported) {
        app.m_logging.WriteOldLogEntry(LogLevelNormal, LogKindReceive, imported.Error().text);
        options.prompt.Show(imported.Error().text, PromptIcon::Exclamation);
    }
}

// Finds the scheduler the task pages will use; a failure has been logged and leaves those
// pages without task data. A user who may not write the task (what the console configures
// beyond the data folder, which start-up has checked already) is told that the console's
// settings are limited; the scheduler page says which.
void PrepareScheduledTask(CSorvane10App& app, Prompt& prompt)
{
    tasks::ProcessCommandRunner runner;
    tasks::ScheduledTask task(app.m_config, app.m_logging, tasks::TaskPlatform::System(runner));
    (void)task.InitTaskScheduler();
    if (const auto limit = task.WriteLimit(); limit && limit->kind == tasks::TaskWriteLimit::Kind::UserMayNotWrite)
        prompt.Show(kNoAdministrator, PromptIcon::Information);
}

void ReportUnloadedConfiguration(CSorvane10App& app, Prompt& prompt)
{
    if (app.m_config.m_bLoaded != 0)
        return;
    app.m_config.SetDefaultPreparsedHeaders();
    // A first start has no file to report: the set-up wizard ran instead.
    if (app.m_bNoConfiguration != 0)
        return;
    const std::string& error = app.m_config.m_strLoadError;
    const std::string mainFile = app.m_strDataFolder + "TelmoraSorvane.xml";
    // A file that could not be read, or not be moved aside, is still where it was.
    if (app.m_strConfigBackup.empty())
        prompt.Show(error + "\nconfig file '" + mainFile + "' was not loaded", PromptIcon::Information);
    else
        prompt.Show(FormatText(kConfigRenamed, error.c_str(), mainFile.c_str(), app.m_strConfigBackup.c_str()),
                    PromptIcon::Information);
}

}  // namespace

bool StartWx()
{
    if (wxTheApp != nullptr)
        return true;
    wxApp::SetInstance(new ConsoleWxApp);
    static int argc = 1;
    static char name[] = "sorvane10";
    static char* argv[] = {name, nullptr};
    if (!wxEntryStart(argc, argv))
        return false;
    UseUserLanguage();
    return wxTheApp->CallOnInit();
}

void StopWx()
{
    if (wxTheApp == nullptr)
        return;
    wxTheApp->OnExit();
    wxEntryCleanup();
}

ConsoleStartResult StartConsole(CSorvane10App& app, ConsoleStartOptions options)
{
    PrepareScheduledTask(app, options.prompt);
    const wxSize screen = ScreenSizeInDip();
    if (ScreenTooSmall(screen.x, screen.y) && !options.prompt.AskYesNo(kScreenSizeWarning, PromptIcon::Exclamation))
        return {nullptr, ExitCode::StartFailure};

    auto* splash = new CSplashWnd;
    splash->Show();
    splash->Update();
    OfferImport(app, options);
    // A first start (still no configuration after the import offer) walks through the wizard;
    // Cancel goes on with the defaults.
    if (app.m_bNoConfiguration != 0) {
        // The splash stays on top of other windows and would cover the wizard's buttons.
        splash->Hide();
        AppBackend backend(app);
        (void)RunSetupWizard(nullptr, app.m_config, backend, options.prompt);
        if (RunTaskSchedulerWizard(app, options.prompt) != 0)
            options.prompt.Show(platform::LoadString(string_id::kTaskNotCreated), PromptIcon::Exclamation);
        splash->Show();
    }
    ReportUnloadedConfiguration(app, options.prompt);

    splash->SetSplashText(platform::LoadString(string_id::kShowWindow));
    auto* frame = new CMainFrame(app, options.prompt, options.launcher, std::move(options.registry));
    const WindowRect rect = FrameRect(screen.x, screen.y);
    frame->SetSize(
        wxRect(frame->FromDIP(wxPoint(rect.left, rect.top)), frame->FromDIP(wxSize(rect.width, rect.height))));
    frame->SetTitle(wxString::FromUTF8("Telmora Sorvane " + app.m_strTitle));
    splash->SetSplashText(platform::LoadString(string_id::kInitViews));
    frame->CreateViews();
    // Sized before it is shown: the window manager maps it at the size it keeps.
    frame->FitToContent();
    frame->Show();
    splash->Destroy();
    wxTheApp->SetTopWindow(frame);
    return {frame, ExitCode::Success};
}

ExitCode RunConsole(CSorvane10App& app)
{
    if (!StartWx())
        return ExitCode::NoDisplay;
    WxPrompt prompt;
    WxLauncher launcher(prompt);
    ExitCode code = ExitCode::Success;
    {
        ConsoleStartOptions options {
            prompt, launcher,
            [](const std::string& title, const std::string& start) -> std::optional<std::string> {
                wxDirDialog dialog(nullptr, wxString::FromUTF8(title), wxString::FromUTF8(start));
                if (dialog.ShowModal() != wxID_OK)
                    return std::nullopt;
                return dialog.GetPath().utf8_string();
            }
        };
        const ConsoleStartResult started = StartConsole(app, std::move(options));
        code = started.code;
        if (started.frame != nullptr) {
            prompt.SetParent(started.frame);
            wxTheApp->OnRun();
        }
    }
    StopWx();
    return code;
}

ExitCode RunRegexTester(CSorvane10App& app)
{
    if (!StartWx())
        return ExitCode::NoDisplay;
    {
        CDlgRegexTester dialog(nullptr, [&app](int level, int kind, std::string_view text) {
            app.m_logging.WriteOldLogEntry(level, kind, text);
        });
        dialog.ShowModal();
    }
    StopWx();
    return ExitCode::Success;
}

void ShowDelayMessageBox(const std::string& text, const std::string& captionPrefix)
{
    if (!StartWx())
        return;
    {
        CDelayMessageBoxDialog box(nullptr, text, captionPrefix);
        box.ShowModal();
    }
    StopWx();
}

}  // namespace console
