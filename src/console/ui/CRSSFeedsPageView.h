// CRSSFeedsPageView: the window of the RSS feeds page: the feed list box (New, Delete) and the
// grid of the shown feed (description, link with its passwords shown masked, refresh interval,
// destination with the member picker). Every list event and grid edit goes to CRSSFeedsPage at
// once. While the list file cannot be read, a notice above them says so and both are disabled.
// Main (UI) thread only.
#pragma once

#include "console/model/CRSSFeedsPage.h"
#include "console/model/EditableListModel.h"
#include "console/ui/CCustomListBox.h"
#include "console/ui/CPageGrid.h"
#include "console/ui/CPageView.h"
#include "console/ui/ConsolePages.h"

namespace console {

class CPageNotice;

class CRSSFeedsPageView : public CPageView, private ListEvents {
public:
    CRSSFeedsPageView(wxWindow* parent, const wxString& name, CRSSFeedsPage& page, const PageServices& services);
    CCustomListBox& List() { return *m_list; }
    CSettingsPropertyGridCtrl& Grid() { return *m_grid; }
    bool Layout() override;

private:
    void OnSelectionChanged(int index) override;
    void OnItemRemoved(int index) override;
    void OnItemRenamed(int index) override;
    void OnItemAdded(int index) override;
    // The shown feed's rows, the captions whole.
    void BuildGrid();
    void AppendFeedRows();
    void ListShownDescription();
    void FitListWidth();
    void SetListWidth(int width);
    void WrapNotice();

    CRSSFeedsPage& m_page;
    const PageServices& m_services;
    CCustomListBox* m_list = nullptr;
    CSettingsPropertyGridCtrl* m_grid = nullptr;
    CPageNotice* m_notice = nullptr;  // only while the list file cannot be read
};

}  // namespace console
