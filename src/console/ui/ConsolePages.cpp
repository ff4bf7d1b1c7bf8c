#include "console/ui/ConsolePages.h"

#include "app/CSorvane10App.h"
#include "console/model/ConsoleIds.h"
#include "console/ui/CViewSettingsDB.h"
#include "console/ui/CViewSettingsSmtp.h"

namespace console {

namespace {

// A page model of type `Model` and its window of type `View`, built as View(parent, name, model,
// services).
template <class Model, class View, class... ModelArgs>
ConsolePage Page(const PageServices& services, ModelArgs&&... modelArgs)
{
    auto model = std::make_unique<Model>(std::forward<ModelArgs>(modelArgs)...);
    Model* raw = model.get();
    return {std::move(model), [raw, &services](wxWindow* parent, const wxString& name) -> CPageView* {
                return new View(parent, name, *raw, services);
            }};
}

// What the SMTP page's test mail takes from the program.
SmtpTestContext SmtpTestContextOf(const CSorvane10App& app)
{
    SmtpTestContext context;
    context.log = &app.m_logging;
    context.productTitle = app.m_strTitle;
    context.computerName = app.m_strComputerName;
    return context;
}

}  // namespace

ConsolePage MakeConsolePage(int commandId, [[maybe_unused]] const PageServices& services)
{
    switch (commandId) {
    case ID_VIEW_SMTP:
        return Page<CSmtpServersPage, CViewSettingsSmtp>(services, services.app.m_config, services.statusPane,
                                                         SmtpTestContextOf(services.app));
    case ID_VIEW_DATABASE:
        return Page<CDatabasePage, CViewSettingsDB>(
            services, services.app.m_config,
            DatabasePageServices{services.app.m_reporting, services.statusPane, &services.app.m_logging,
                                 services.app.m_strDataFolder});
    default:
        return {};
    }
}

}  // namespace console
