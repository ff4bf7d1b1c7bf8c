// CRSSFeedsPage: the model of the RSS feeds page. The list box beside the grid shows the
// configuration's feeds by Description; the grid shows one feed's description, address,
// refresh interval and destination. Edits change the shown values only; a commit (on save, and
// before another or a new feed is shown) writes them into the feed, nothing else of it. A
// removed feed leaves nothing shown, so no later commit writes into another feed. A feed keeps
// what the runs store of it (its item keys, LastCheck, LastDownload, Status), also when its
// link changes. A list file that could not be read shows no feed and takes no edit: the page
// says so instead. Main (UI) thread only.
#pragma once

#include <string>
#include <vector>

#include "console/model/CFormViewEx.h"

namespace console {

// The grid's four values of one feed, by their property names.
struct FeedFields {
    std::string description;
    std::string link;
    std::string refreshRate;  // the text of the option list
    std::string destination;

    bool operator==(const FeedFields&) const = default;
};

inline constexpr const char* kFeedDescription = "Description";
inline constexpr const char* kFeedLink = "Link";
inline constexpr const char* kFeedRefreshRate = "RefreshRate";
inline constexpr const char* kFeedDestination = "Destination";

class CRSSFeedsPage : public CFormViewEx {
public:
    using CFormViewEx::CFormViewEx;

    // Why the list file cannot be read and what that means, for the page to show; empty when
    // the list was read (or is missing). While it is set, the page takes no edit.
    std::string UnreadableListText() const;
    // The page's and the save's text of a list file that cannot be read, from its fault.
    static std::string UnreadableListText(const std::string& fault);
    bool IsEditable() const { return UnreadableListText().empty(); }

    // The list box's entries: the feeds' descriptions in list order.
    std::vector<std::string> FeedDescriptions() const;
    // The refresh interval's options, in their order: every 5 minutes, every hour, daily.
    static std::vector<std::string> RefreshRateOptions();
    // The option shown for a stored rate: 1 daily, 2 every 5 minutes, anything else hourly.
    static std::string RefreshRateText(int rate);

    // The list box's events.
    void OnSelectionChanged(int index);
    void OnItemRemoved(int index);
    void OnItemRenamed(int index, const std::string& text);
    void OnItemAdded(int index, const std::string& text);

    // The grid's edit of one value (property name as above).
    void SetField(const std::string& property, const std::string& text);
    void CommitSettings() override;

    int Selected() const { return m_selected; }
    // The shown feed's values; nothing is shown when there is no feed selected.
    bool HasShownFeed() const { return m_bShown; }
    const FeedFields& Shown() const { return m_shown; }

private:
    bool IsFeed(int index) const;
    void ShowFeed(int index);

    int m_selected = -1;
    bool m_bShown = false;
    FeedFields m_shown;
};

}  // namespace console
