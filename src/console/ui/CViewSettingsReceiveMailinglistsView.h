// The window of the mailing lists page: the lists box ("Mailing lists") and the members box
// ("Members", with the import of several members picked from the accounts). Both report to
// the page model; after each report this window shows the members box again as the model left
// it, enabled only while a list is selected. Main (UI) thread only.
#pragma once

#include <functional>

#include "console/model/CViewSettingsReceiveMailinglists.h"
#include "console/ui/CCustomListBox.h"
#include "console/ui/CPageView.h"
#include "console/ui/ConsolePages.h"

namespace console {

class CViewSettingsReceiveMailinglistsView : public CPageView {
public:
    CViewSettingsReceiveMailinglistsView(wxWindow* parent, const wxString& name,
                                         CViewSettingsReceiveMailinglists& page, const PageServices& services);
    CCustomListBox& Lists() { return *m_lists; }
    CMemberListBox& Members() { return *m_members; }

private:
    // Hands a box's events to the page, then shows the members box again.
    class Forward : public ListEvents {
    public:
        Forward(ListEvents& page, std::function<void()> after) : m_page(page), m_after(std::move(after)) {}
        void OnSelectionChanged(int index) override;
        void OnItemRemoved(int index) override;
        void OnItemRenamed(int index) override;
        void OnItemAdded(int index) override;

    private:
        ListEvents& m_page;
        std::function<void()> m_after;
    };

    void ShowMembers();

    CViewSettingsReceiveMailinglists& m_page;
    Forward m_listsEvents;
    Forward m_membersEvents;
    CCustomListBox* m_lists = nullptr;
    CMemberListBox* m_members = nullptr;
};

}  // namespace console
