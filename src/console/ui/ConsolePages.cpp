#include "console/ui/ConsolePages.h"

#include "app/CSorvane10App.h"
#include "console/model/ConsoleIds.h"
#include "console/model/CViewSettingsAccounts.h"
#include "console/ui/CViewSettingsAccountsView.h"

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

ConsolePage MakeConsolePage(int commandId, const PageServices& services)
{
    switch (commandId) {
    case ID_VIEW_ACCOUNTS:
        return Page<CViewSettingsAccounts, CViewSettingsAccountsView>(
            services, services.app.m_config, services.app.m_logging, services.prompt, services.statusPane);
    default:
        return {};
    }
}

}  // namespace console
