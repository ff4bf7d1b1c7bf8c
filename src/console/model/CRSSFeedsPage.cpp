/*
 * Keeps the RSS page's list and grid in step with the configuration's feed list. List-box events
 * select, add, rename and remove feeds, while the grid edits a copy of the selected feed held in
 * m_shown. CommitSettings writes that copy back into the feed that m_selected names, and every
 * index is checked against the feed list first.
 */
#include "console/model/CRSSFeedsPage.h"

#include "config/CMasterConfig.h"
#include "console/model/PageText.h"
#include "platform/StringIds.h"
#include "platform/StringTable.h"
#include "util/Text.h"

namespace console {

std::string CRSSFeedsPage::UnreadableListText() const
{
    // Reads the fault stored on the configuration, so the text follows the last read of the list
    // file.
    return UnreadableListText(Config().m_rssListFault);
}

std::string CRSSFeedsPage::UnreadableListText(const std::string& fault)
{
    return UnreadableFileText(string_id::kRssListUnreadable, fault);
}

std::vector<std::string> CRSSFeedsPage::FeedDescriptions() const
{
    std::vector<std::string> names;
    for (const auto& feed : Config().m_feeds)
        names.push_back(feed.Description);
    return names;
}

std::vector<std::string> CRSSFeedsPage::RefreshRateOptions()
{
    return {platform::LoadString(string_id::kEvery5Minutes), platform::LoadString(string_id::kEveryHour),
            platform::LoadString(string_id::kDaily)};
}

std::string CRSSFeedsPage::RefreshRateText(int rate)
{
    // Any rate other than the daily and five-minute values shows as hourly, including a rate no
    // option of this page stores.
    if (rate == kvRSSFramework::RefreshDaily)
        return platform::LoadString(string_id::kDaily);
    if (rate == kvRSSFramework::RefreshEvery5Minutes)
        return platform::LoadString(string_id::kEvery5Minutes);
    return platform::LoadString(string_id::kEveryHour);
}

bool CRSSFeedsPage::IsFeed(int index) const
{
    // Example: with three feeds, only 0, 1 and 2 are feeds; -1 and 3 are not.
    return index >= 0 && index < static_cast<int>(Config().m_feeds.size());
}

void CRSSFeedsPage::ShowFeed(int index)
{
    // An index outside the list leaves nothing shown and an empty grid, so a later commit finds
    // nothing to write.
    m_bShown = IsFeed(index);
    m_shown = {};
    if (!m_bShown)
        return;
    const kvRSSFramework::CFeedSource& feed = Config().m_feeds[static_cast<size_t>(index)];
    m_shown = {feed.Description, feed.Link, RefreshRateText(feed.RefreshRate), feed.Destination};
}

void CRSSFeedsPage::OnSelectionChanged(int index)
{
    // The commit runs while m_selected still names the old feed, so the grid's edits go into that
    // feed before the new one's values replace them.
    CommitSettings();
    m_selected = index;
    ShowFeed(index);
}

void CRSSFeedsPage::OnItemRemoved(int index)
{
    m_selected = index;
    if (!IsFeed(index))
        return;
    // The shown copy is dropped before the erase: the next feed moves into this index, and a later
    // commit would otherwise write the removed feed's values into it.
    m_bShown = false;
    m_shown = {};
    Config().m_feeds.erase(Config().m_feeds.begin() + index);
    m_selected = -1;
    MarkModified();
}

void CRSSFeedsPage::OnItemRenamed(int index, const std::string& text)
{
    if (!IsFeed(index))
        return;
    // The shown feed takes the name at its next commit; another feed takes it at once, as it
    // has no grid that would commit it.
    if (m_bShown && index == m_selected)
        m_shown.description = text;
    else
        Config().m_feeds[static_cast<size_t>(index)].Description = text;
    MarkModified();
}

void CRSSFeedsPage::OnItemAdded(int index, const std::string& text)
{
    // A feed added to a list that is never written would be lost at the save.
    if (!IsEditable())
        return;
    // The feed shown until now keeps what the user typed into the grid.
    CommitSettings();
    m_selected = index;
    // The new feed always goes to the end of the list; the index only has to lie within the list
    // or just past it, else nothing is shown.
    if (index < 0 || index > static_cast<int>(Config().m_feeds.size())) {
        ShowFeed(-1);
        return;
    }
    kvRSSFramework::CFeedSource feed;
    feed.Description = text;
    Config().m_feeds.push_back(std::move(feed));
    m_selected = static_cast<int>(Config().m_feeds.size()) - 1;
    ShowFeed(m_selected);
    MarkModified();
}

void CRSSFeedsPage::SetField(const std::string& property, const std::string& text)
{
    if (!m_bShown)
        return;
    // An unknown property name changes no value, but the change is still reported.
    if (property == kFeedDescription)
        m_shown.description = text;
    else if (property == kFeedLink)
        m_shown.link = text;
    else if (property == kFeedRefreshRate)
        m_shown.refreshRate = text;
    else if (property == kFeedDestination)
        m_shown.destination = text;
    OnPropertyChanged(property);
}

void CRSSFeedsPage::CommitSettings()
{
    if (!m_bShown || !IsFeed(m_selected))
        return;
    kvRSSFramework::CFeedSource& feed = Config().m_feeds[static_cast<size_t>(m_selected)];
    feed.Description = m_shown.description;
    feed.Link = m_shown.link;
    feed.Destination = m_shown.destination;
    // The option text is compared without case; a text that matches no option leaves the stored
    // rate as it was.
    if (util::EqualsNoCase(m_shown.refreshRate, platform::LoadString(string_id::kEvery5Minutes)))
        feed.RefreshRate = kvRSSFramework::RefreshEvery5Minutes;
    else if (util::EqualsNoCase(m_shown.refreshRate, platform::LoadString(string_id::kEveryHour)))
        feed.RefreshRate = kvRSSFramework::RefreshHourly;
    else if (util::EqualsNoCase(m_shown.refreshRate, platform::LoadString(string_id::kDaily)))
        feed.RefreshRate = kvRSSFramework::RefreshDaily;
}

}  // namespace console
