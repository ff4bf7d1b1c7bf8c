// The RSS feed-list file "TelmoraSorvaneRss.xml": one RSSLinks element per configured feed.
#include <charconv>

#include "config/CMasterConfig.h"
#include "config/ConfigXmlValues.h"
#include "util/Text.h"

using namespace config;

namespace {

constexpr const char* kRssFile = "TelmoraSorvaneRss.xml";

// Files written by the program hold every value in an attribute; some older files hold them
// in child elements of the same name.
std::optional<std::string> FeedValue(const XmlElement& element, const char* name)
{
    if (auto value = element.Attribute(name))
        return value;
    if (const XmlElement child = element.Child(name))
        return child.Text();
    return std::nullopt;
}

std::optional<std::int64_t> SecondsValue(const std::string& text)
{
    std::int64_t seconds = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return seconds;
}

std::optional<kvRSSFramework::CFeedSource> ReadFeed(const XmlElement& element)
{
    const auto link = FeedValue(element, "Link");
    if (!link)
        return std::nullopt;
    kvRSSFramework::CFeedSource feed;
    feed.Link = util::Trim(*link);
    feed.Description = FeedValue(element, "Description").value_or("");
    feed.LastCheck = FeedValue(element, "LastCheck").value_or("");
    feed.CurrentCheck = FeedValue(element, "CurrentCheck").value_or("");
    feed.Destination = FeedValue(element, "Destination").value_or("");
    feed.Status = FeedValue(element, "Status").value_or("");
    // A value that is not a number reads as no download yet: the feed is simply read again.
    if (const auto last = FeedValue(element, "LastDownload"))
        feed.LastDownload = SecondsValue(*last);
    if (const auto rate = FeedValue(element, "RefreshRate")) {
        feed.RefreshRateText = *rate;
        feed.RefreshRate = kvRSSFramework::RefreshRateFromText(*rate);
        feed.Schedule = std::make_shared<CTaskItem>();
    }
    return feed;
}

}  // namespace

int CMasterConfig::ReadRSSXML(const std::string& folder, const FileContext& context)
{
    const std::string path = (folder.empty() ? m_strDataFolder : folder) + kRssFile;
    XmlDocument document;
    const XmlLoadResult loaded = document.Load(path);
    if (loaded.failure == XmlLoadFailure::Missing)
        return 0;
    if (!loaded.Ok()) {
        LogConfigLine(context.log, "Error loading XML document for config file " + path + " " + loaded.text);
        return 0;
    }
    try {
        std::vector<kvRSSFramework::CFeedSource> feeds;
        for (const XmlElement& element : document.Root("RSSFeeds").Children("RSSLinks"))
            if (auto feed = ReadFeed(element))
                feeds.push_back(std::move(*feed));
        m_feeds = std::move(feeds);
    } catch (const std::exception& error) {
        LogConfigLine(context.log, std::string("ReadRSSXML: MSXML EXCEPTION! ") + error.what());
    }
    return 0;
}

platform::Result<void> CMasterConfig::SaveRSSXML(const FileContext& context)
{
    const std::string path = m_strDataFolder + kRssFile;
    XmlDocument document;
    // The feed list in memory is the whole new content, but a file that could not be read at
    // start-up still holds the user's feeds: it is kept as a backup before it is replaced.
    if (auto prepared = LoadForUpdate(document, path, "RSSFeeds", context.log, context.clock); !prepared) {
        LogConfigLine(context.log, "SaveRSSXML: " + prepared.Error().text);
        return prepared;
    }
    document.Clear();
    XmlElement root = document.GetOrCreateRoot("RSSFeeds");
    for (const kvRSSFramework::CFeedSource& feed : m_feeds) {
        XmlElement element = root.AppendChild("RSSLinks");
        element.SetAttribute("Description", feed.Description);
        element.SetAttribute("Link", feed.Link);
        element.SetAttribute("RefreshRate", std::to_string(feed.RefreshRate));
        element.SetAttribute("LastCheck", feed.LastCheck);
        element.SetAttribute("CurrentCheck", feed.CurrentCheck);
        element.SetAttribute("Destination", feed.Destination);
        if (feed.LastDownload)
            element.SetAttribute("LastDownload", std::to_string(*feed.LastDownload));
        // Kept so a feed that keeps failing warns once, when it starts to fail.
        if (!feed.Status.empty())
            element.SetAttribute("Status", feed.Status);
    }
    auto saved = document.Save(path);
    if (!saved)
        LogConfigLine(context.log, "SaveRSSXML: " + saved.Error().text);
    return saved;
}
