/*
 * Builds the console's pages by command id. MakeConsolePage picks a model type and a view type for
 * each known id and passes Page the model's constructor arguments, drawn from the PageServices.
 * Page makes the model at once and returns it with a factory that makes the view later, given a
 * parent and a name. The factory holds the model's raw pointer and a reference to the services. So
 * the ConsolePage must keep its model, and the services object must outlive every call of the
 * factory.
 */
#include "console/ui/ConsolePages.h"

#include "app/CSorvane10App.h"
#include "console/model/ConsoleIds.h"
#include "console/ui/CHomePageView.h"
#include "console/ui/CRSSFeedsPageView.h"
#include "console/ui/CSchedulerPageView.h"
#include "console/ui/CViewHelpForum.h"
#include "console/ui/CVersionPageView.h"
#include "console/ui/CRoutingPageView.h"
#include "console/ui/CReportPageView.h"
#include "console/ui/CViewSettingsReceiveAttachmentsView.h"
#include "console/ui/CViewSettingsReceiveHeaderView.h"
#include "console/ui/CViewSettingsReceiveLimitsView.h"
#include "console/ui/CViewSettingsReceiveMailinglistsView.h"
#include "console/ui/CArchivingPageView.h"
#include "console/ui/CLogPageView.h"
#include "console/ui/CPluginsPageView.h"
#include "console/ui/CSupportReportPageView.h"
#include "console/model/CViewSettingsAccounts.h"
#include "console/ui/CViewSettingsAccountsView.h"
#include "console/ui/CViewSettingsDB.h"
#include "console/ui/CViewSettingsSmtp.h"

namespace console {

namespace {

// A page model of type `Model` and its window of type `View`, built as View(parent, name, model,
// services).
template <class Model, class View, class... ModelArgs>
ConsolePage Page(const PageServices& services, ModelArgs&&... modelArgs)
{
    // Only the model is built here; the view is built when makeView is called.
    auto model = std::make_unique<Model>(std::forward<ModelArgs>(modelArgs)...);
    // Taken before the move below: the moved-from unique_ptr no longer gives the object, but the
    // object stays where it is, so this pointer stays valid while the ConsolePage holds the model.
    Model* raw = model.get();
    // services is captured by reference, so the PageServices passed in must outlive this factory,
    // not only this call.
    return {std::move(model), [raw, &services](wxWindow* parent, const wxString& name) -> CPageView* {
                return new View(parent, name, *raw, services);
            }};
}

// Each call builds a separate task handle from the application's configuration and log writer, so
// the home and scheduler pages each get their own.
ConsoleTask SystemTask(const PageServices& services)
{
    return ConsoleTask::System(services.app.m_config, services.app.m_logging);
}

// Where the support report goes and what it takes: the program's log writer, title and names,
// its folder (the legacy configuration file beside it).
support::SupportContext SupportContextOf(const CSorvane10App& app)
{
    // Only these fields are set; the rest keep SupportContext's defaults. log points into the
    // application, so the context must not outlive it.
    support::SupportContext context;
    context.log = &app.m_logging;
    context.productTitle = app.m_strTitle;
    context.computerName = app.m_strComputerName;
    context.dnsDomain = app.m_config.m_strDnsDomain;
    context.programFolder = app.m_strProgramFolder;
    return context;
}

}  // namespace

ConsolePage MakeConsolePage(int commandId, const PageServices& services)
{
    // Each case names the model type first and the view type second; the arguments after services
    // go to the model's constructor in that order.
    switch (commandId) {
    case ID_VIEW_HOME:
        // The last argument asks the backend for the last update check each time it is called, not
        // once now. It captures services by reference, so it too relies on the services outliving
        // the page.
        return Page<CHomePage, CHomePageView>(services, services.app.m_config, services.backend, SystemTask(services), services.statusPane,
                                              services.launcher, [&services] { return services.backend.LastUpdateCheck(); });
    case ID_VIEW_VERSION:
        return Page<CVersionPage, CVersionPageView>(services, services.app.m_config, services.backend,
                                                    services.prompt, services.statusPane, services.launcher);
    case ID_VIEW_SCHEDULER:
        return Page<CSchedulerPage, CSchedulerPageView>(services, SystemTask(services), services.prompt,
                                                        services.statusPane);
    case ID_RECEIVE_RSS:
        return Page<CRSSFeedsPage, CRSSFeedsPageView>(services, services.app.m_config);
    case ID_RECEIVE_ROUTING:
        return Page<CViewSettingsReceiveRouting, CRoutingPageView>(services, services.app.m_config, services.prompt);
    case ID_VIEW_MAILS:
        return Page<CReportModel, CReportPageView>(services, services.app.m_config, services.backend, services.prompt,
                                                      services.statusPane);
    case ID_RECEIVE_HEADER_FIELDS:
        return Page<CViewSettingsReceiveHeader, CViewSettingsReceiveHeaderView>(services, services.app.m_config,
                                                                                services.prompt);
    case ID_RECEIVE_LIMITS:
        return Page<CViewSettingsReceiveLimits, CViewSettingsReceiveLimitsView>(services, services.app.m_config,
                                                                                services.prompt);
    case ID_RECEIVE_ATTACHMENTS:
        return Page<CViewSettingsReceiveAttachments, CViewSettingsReceiveAttachmentsView>(
            services, services.app.m_config, services.prompt);
    case ID_RECEIVE_MAILINGLISTS:
        return Page<CViewSettingsReceiveMailinglists, CViewSettingsReceiveMailinglistsView>(
            services, services.app.m_config, services.prompt);
    case ID_VIEW_LOG:
        return Page<CLogPage, CLogPageView>(services, services.app.m_config, services.backend, services.launcher,
                                            ArchiveNowServices{platform::DefaultClock(), platform::RegistryStore(), services.statusPane});
    case ID_VIEW_ARCHIVING:
        return Page<CArchivingPage, CArchivingPageView>(
            services, services.app.m_config, services.backend, ArchiveNowServices{platform::DefaultClock(), platform::RegistryStore(), services.statusPane});
    case ID_VIEW_PLUGINS:
        return Page<CPluginsPage, CPluginsPageView>(services, services.app.m_config, services.backend);
    case ID_VIEW_SUPPORT_FORUM:
        // The support forum uses the plain CNamedPage model, built from the configuration alone.
        return Page<CNamedPage, CViewHelpForum>(services, services.app.m_config);
    case ID_VIEW_ERROR_REPORT:
        // The support context is built from the application's values at the moment this page is
        // made.
        return Page<CSupportReportPage, CSupportReportPageView>(services, services.app.m_config,
                                                                services.app.m_strDataFolder, services.prompt,
                                                                SupportContextOf(services.app));
    case ID_VIEW_ACCOUNTS:
        return Page<CViewSettingsAccounts, CViewSettingsAccountsView>(
            services, services.app.m_config, services.backend, services.prompt, services.statusPane);
    case ID_VIEW_SMTP:
        return Page<CSmtpServersPage, CViewSettingsSmtp>(services, services.app.m_config, services.statusPane,
                                                         services.backend);
    case ID_VIEW_DATABASE:
        // The database page takes its services as one struct: reporting, the status pane, the log
        // writer by pointer and the data folder.
        return Page<CDatabasePage, CViewSettingsDB>(
            services, services.app.m_config,
            DatabasePageServices{services.app.m_reporting, services.statusPane, &services.app.m_logging,
                                 services.app.m_strDataFolder});
    // Any other id gives an empty ConsolePage: a null model and an empty makeView, which throws
    // std::bad_function_call if it is called.
    default:
        return {};
    }
}

}  // namespace console
