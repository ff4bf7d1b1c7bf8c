#include "console/ui/ConsolePages.h"

#include "app/CSorvane10App.h"
#include "console/model/ConsoleIds.h"
#include "console/ui/CViewSettingsReceiveAttachmentsView.h"
#include "console/ui/CViewSettingsReceiveHeaderView.h"
#include "console/ui/CViewSettingsReceiveLimitsView.h"
#include "console/ui/CViewSettingsReceiveMailinglistsView.h"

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
    default:
        return {};
    }
}

}  // namespace console
