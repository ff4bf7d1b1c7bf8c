#include "console/ui/ConsolePages.h"

#include "app/CSorvane10App.h"
#include "console/model/ConsoleIds.h"
#include "console/ui/CArchivingPageView.h"
#include "console/ui/CLogPageView.h"
#include "console/ui/CPluginsPageView.h"
#include "console/ui/CSupportReportPageView.h"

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

}  // namespace

ConsolePage MakeConsolePage(int commandId, [[maybe_unused]] const PageServices& services)
{
    switch (commandId) {
    case ID_VIEW_LOG:
        return Page<CLogPage, CLogPageView>(services, services.app, services.launcher,
                                            ArchiveNowServices{platform::DefaultClock(), platform::RegistryStore(), services.statusPane});
    case ID_VIEW_ARCHIVING:
        return Page<CArchivingPage, CArchivingPageView>(
            services, services.app, ArchiveNowServices{platform::DefaultClock(), platform::RegistryStore(), services.statusPane});
    case ID_VIEW_PLUGINS:
        return Page<CPluginsPage, CPluginsPageView>(services, services.app);
    case ID_VIEW_ERROR_REPORT:
        return Page<CSupportReportPage, CSupportReportPageView>(
            services, services.app, services.prompt,
            support::SupportContext{&services.app.m_logging, services.app.m_strTitle, support::kSupportAddress, {},
                                    services.app.m_strComputerName, services.app.m_config.m_strDnsDomain});
    default:
        return {};
    }
}

}  // namespace console
