// The RSS feed-list file "TelmoraSorvaneRss.xml": one RSSLinks element per configured feed.
#include <algorithm>
#include <charconv>

#include "config/CMasterConfig.h"
#include "config/ConfigXmlValues.h"
#include "util/Text.h"

using namespace config;

namespace {

constexpr const char* kRssFile = "TelmoraSorvaneRss.xml";
constexpr const char* kRoot = "RSSFeeds";
constexpr const char* kEntry = "RSSLinks";
constexpr const char* kKeys = "ItemKeys";
constexpr const char* kKey = "Key";
constexpr const char* kSeen = "seen";
constexpr std::size_t kKeyLength = 64;

// The program writes every value as a child element of the same name; files written by
// earlier versions hold them in attributes. Both are read.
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
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return seconds;
}

bool IsKeyText(const std::string& text)
{
    return text.size() == kKeyLength && text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// "<ItemKeys><Key seen="<seconds>">64 hex digits</Key>...</ItemKeys>"; anything else in it is a
// fault, as a key lost would mail its item again.
platform::Result<kvRSSFramework::RememberedKeys> ReadItemKeys(const XmlElement& keys)
{
    kvRSSFramework::RememberedKeys remembered;
    int number = 0;
    for (const XmlElement& key : keys.Children()) {
        ++number;
        const std::string text = util::Trim(key.Text());
        const auto seen = SecondsValue(key.Attribute(kSeen).value_or(""));
        if (key.Name() != kKey || !IsKeyText(text) || !seen)
            return platform::PermanentFailure("its " + std::string(kKeys) + " element does not parse: element " +
                                              std::to_string(number) + " is not <Key seen=\"<seconds>\"> holding " +
                                              std::to_string(kKeyLength) + " lower-case hexadecimal digits");
        std::int64_t& last = remembered[text];
        last = std::max(last, *seen);
    }
    return remembered;
}

platform::Result<kvRSSFramework::CFeedSource> ReadFeed(const XmlElement& element, platform::TimePoint now)
{
    const auto link = FeedValue(element, "Link");
    if (!link)
        return platform::PermanentFailure("it has no Link");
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
    if (const XmlElement keys = element.Child(kKeys)) {
        auto remembered = ReadItemKeys(keys);
        if (!remembered)
            return remembered.Error();
        feed.ItemKeys = std::move(remembered.Value());
    }
    if (const auto rate = FeedValue(element, "RefreshRate")) {
        feed.RefreshRateText = *rate;
        feed.RefreshRate = kvRSSFramework::RefreshRateFromText(*rate);
        feed.Schedule = MakeFeedSchedule(feed.RefreshRate, feed.CurrentCheck, now);
        feed.CurrentCheck = CurrentCheckOf(*feed.Schedule);
    }
    return feed;
}

// Every feed of a loaded list, or why the list cannot be taken as it is.
platform::Result<std::vector<kvRSSFramework::CFeedSource>> ReadFeeds(const XmlDocument& document,
                                                                     platform::TimePoint now)
{
    const XmlElement root = document.Root(kRoot);
    if (!root)
        return platform::PermanentFailure("its root element is not <" + std::string(kRoot) + ">");
    std::vector<kvRSSFramework::CFeedSource> feeds;
    for (const XmlElement& element : root.Children(kEntry)) {
        auto feed = ReadFeed(element, now);
        if (!feed)
            return platform::PermanentFailure("its " + std::string(kEntry) + " entry " +
                                              std::to_string(feeds.size() + 1) + ": " + feed.Error().text);
        feeds.push_back(std::move(feed.Value()));
    }
    return feeds;
}

std::string UnreadableText(const std::string& path, const std::string& fault)
{
    return "the RSS feed list " + path + " cannot be read: " + util::Trim(fault);
}

// Loads the list file as it is now, with its comments, and checks that the program reads all of it.
// A missing file gives `Missing`; a file that cannot be taken as it is gives the fault text.
struct LoadedList {
    bool missing = false;
    std::string fault;
};

LoadedList LoadList(XmlDocument& document, const std::string& path, platform::TimePoint now)
{
    const XmlLoadResult loaded = document.Load(path, XmlComments::Keep);
    if (loaded.failure == XmlLoadFailure::Missing)
        return {true, {}};
    if (!loaded.Ok())
        return {false, UnreadableText(path, loaded.text)};
    if (auto feeds = ReadFeeds(document, now); !feeds)
        return {false, UnreadableText(path, feeds.Error().text)};
    return {};
}

// Sets the child `name` to `text`, in place when it exists, else at the end; a value of the old
// attribute form goes, so the child is what a reader takes.
void SetValue(XmlElement& entry, const char* name, const std::string& text)
{
    entry.RemoveAttribute(name);
    XmlElement child = entry.Child(name);
    if (!child)
        child = entry.AppendChild(name);
    child.SetText(text);
}

void RemoveValue(XmlElement& entry, const char* name)
{
    entry.RemoveAttribute(name);
    if (const XmlElement child = entry.Child(name))
        entry.RemoveChild(child);
}

// The keys stand where the old element stood, else right after LastDownload, else at the end.
void WriteItemKeys(XmlElement& entry, const std::optional<kvRSSFramework::RememberedKeys>& keys)
{
    const XmlElement old = entry.Child(kKeys);
    if (keys) {
        XmlElement written = entry.InsertChildAfter(kKeys, old ? old : entry.Child("LastDownload"));
        for (const auto& [key, seen] : *keys) {
            XmlElement child = written.AppendChild(kKey);
            child.SetAttribute(kSeen, std::to_string(seen));
            child.SetText(key);
        }
    }
    if (old)
        entry.RemoveChild(old);
}

void WriteRunState(XmlElement& entry, const kvRSSFramework::CFeedSource& feed)
{
    SetValue(entry, "LastCheck", feed.LastCheck);
    if (feed.LastDownload)
        SetValue(entry, "LastDownload", std::to_string(*feed.LastDownload));
    else
        RemoveValue(entry, "LastDownload");
    WriteItemKeys(entry, feed.ItemKeys);
    // Kept so a feed that keeps failing warns once, when it starts to fail.
    if (!feed.Status.empty())
        SetValue(entry, "Status", feed.Status);
    else
        RemoveValue(entry, "Status");
}

bool SameFeed(const kvRSSFramework::CFeedSource& a, const kvRSSFramework::CFeedSource& b)
{
    return a.Link == b.Link && a.Destination == b.Destination;
}

bool IsEntryOf(const XmlElement& entry, const kvRSSFramework::CFeedSource& feed)
{
    return util::Trim(FeedValue(entry, "Link").value_or("")) == feed.Link &&
           FeedValue(entry, "Destination").value_or("") == feed.Destination;
}

// The entry of `feeds[index]` among the file's entries: the one in the same place among those
// of the same Link and Destination, so entries added or removed by hand meanwhile do not matter.
XmlElement FindEntry(const XmlDocument& document, const std::vector<kvRSSFramework::CFeedSource>& feeds,
                     std::size_t index)
{
    const kvRSSFramework::CFeedSource& feed = feeds[index];
    std::size_t before = 0;
    for (std::size_t other = 0; other < index; ++other)
        before += SameFeed(feeds[other], feed) ? 1 : 0;
    const XmlElement root = document.Root(kRoot);
    if (!root)
        return {};
    for (const XmlElement& entry : root.Children(kEntry))
        if (IsEntryOf(entry, feed) && before-- == 0)
            return entry;
    return {};
}

// A list that could not be read, at the last reading (`fault` set) or now, is never written:
// it may hold the admin's feeds and their keys, and only the admin can mend it. Loads the file
// as it is now into `document`; a fault found now is kept in `fault` and logged.
platform::Result<void> LoadWritableList(XmlDocument& document, const std::string& path, std::string& fault,
                                        const CMasterConfig::FileContext& context)
{
    if (fault.empty()) {
        fault = LoadList(document, path, context.clock.Now()).fault;
        if (fault.empty())
            return {};
        LogConfigLine(context.log, fault);
    }
    return platform::PermanentFailure(fault + "; it is left as it is");
}

}  // namespace

int CMasterConfig::ReadRSSXML(const std::string& folder, const FileContext& context)
{
    const std::string path = (folder.empty() ? m_strDataFolder : folder) + kRssFile;
    m_rssListFault.clear();
    XmlDocument document;
    const XmlLoadResult loaded = document.Load(path);
    if (loaded.failure == XmlLoadFailure::Missing)
        return 0;
    auto feeds = loaded.Ok() ? ReadFeeds(document, context.clock.Now())
                             : platform::Result<std::vector<kvRSSFramework::CFeedSource>>(
                                   platform::PermanentFailure(loaded.text));
    if (!feeds) {
        // Nothing of a list read in part is run or shown: the file stays as it is until mended.
        m_rssListFault = UnreadableText(path, feeds.Error().text);
        m_feeds.clear();
        LogConfigLine(context.log, m_rssListFault);
        return 0;
    }
    m_feeds = std::move(feeds.Value());
    return 0;
}

platform::Result<void> CMasterConfig::SaveRSSXML(const FileContext& context)
{
    const std::string path = m_strDataFolder + kRssFile;
    XmlDocument document;
    if (const platform::Result<void> usable = LoadWritableList(document, path, m_rssListFault, context); !usable)
        return usable;
    document.Clear();
    XmlElement root = document.GetOrCreateRoot(kRoot);
    for (const kvRSSFramework::CFeedSource& feed : m_feeds) {
        XmlElement element = root.AppendChild(kEntry);
        const auto child = [&element](const char* name, const std::string& value) {
            element.AppendChild(name).SetText(value);
        };
        child("Description", feed.Description);
        child("Link", feed.Link);
        child("RefreshRate", std::to_string(feed.RefreshRate));
        child("LastCheck", feed.LastCheck);
        child("CurrentCheck", feed.CurrentCheck);
        child("Destination", feed.Destination);
        WriteRunState(element, feed);
    }
    auto saved = document.Save(path);
    if (!saved)
        LogConfigLine(context.log, "SaveRSSXML: " + saved.Error().text);
    return saved;
}

platform::Result<void> CMasterConfig::SaveRSSFeedState(std::size_t index, const FileContext& context)
{
    INVARIANT(index < m_feeds.size());
    const std::string path = m_strDataFolder + kRssFile;
    XmlDocument document;
    if (const platform::Result<void> usable = LoadWritableList(document, path, m_rssListFault, context); !usable)
        return usable;
    XmlElement entry = FindEntry(document, m_feeds, index);
    if (!entry)
        return platform::PermanentFailure("the feed is no longer in the RSS feed list " + path);
    WriteRunState(entry, m_feeds[index]);
    return document.Save(path);
}
