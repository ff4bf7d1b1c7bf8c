// The RSS feed-list file "TelmoraSorvaneRss.xml": one RSSLinks element per configured feed.
#include <algorithm>
#include <charconv>
#include <limits>

#include "config/CMasterConfig.h"
#include "config/ConfigXmlValues.h"
#include "platform/WholeFile.h"
#include "util/Text.h"

using namespace config;

namespace {

constexpr const char* kRssFile = "TelmoraSorvaneRss.xml";
constexpr const char* kRoot = "RSSFeeds";
constexpr const char* kEntry = "RSSLinks";
constexpr const char* kKeys = "ItemKeys";
constexpr const char* kKey = "Key";
constexpr const char* kPending = "Pending";
constexpr const char* kSeen = "seen";
constexpr const char* kSent = "sent";
constexpr const char* kAbsent = "absent";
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

// A count of sends: a whole number from 1.
std::optional<int> SendsValue(const std::string& text)
{
    const auto sends = SecondsValue(text);
    if (!sends || *sends < 1 || *sends > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(*sends);
}

bool IsKeyText(const std::string& text)
{
    return text.size() == kKeyLength && text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

struct ReadKeys {
    kvRSSFramework::RememberedKeys remembered;
    kvRSSFramework::PendingKeyList pending;
};

// Adds one child of ItemKeys; false when it is neither form.
bool ReadKey(const XmlElement& element, ReadKeys& keys)
{
    const std::string text = util::Trim(element.Text());
    const auto seen = SecondsValue(element.Attribute(kSeen).value_or(""));
    if (!IsKeyText(text) || !seen)
        return false;
    if (element.Name() == kKey) {
        std::int64_t& last = keys.remembered[text];
        last = std::max(last, *seen);
        return true;
    }
    const auto sent = SendsValue(element.Attribute(kSent).value_or(""));
    if (element.Name() != kPending || !sent)
        return false;
    // Any other value of the flag reads as present: at worst the item's absence is told again.
    const bool absent = element.Attribute(kAbsent) == "1";
    kvRSSFramework::PendingKey& pending = keys.pending[text];
    pending = {std::max(pending.seen, *seen), std::max(pending.sent, *sent), pending.absent || absent};
    return true;
}

// "<ItemKeys><Key seen="<seconds>">64 hex digits</Key>...<Pending seen="<seconds>"
// sent="<n>" [absent="1"]>64 hex digits</Pending>...</ItemKeys>"; anything else in it is a
// fault, as a key lost would mail its item again.
platform::Result<ReadKeys> ReadItemKeys(const XmlElement& element)
{
    ReadKeys keys;
    int number = 0;
    for (const XmlElement& key : element.Children()) {
        ++number;
        if (!ReadKey(key, keys))
            return platform::PermanentFailure(
                "its " + std::string(kKeys) + " element does not parse: element " + std::to_string(number) +
                " is not <Key seen=\"<seconds>\"> or <Pending seen=\"<seconds>\" sent=\"<sends>\"> holding " +
                std::to_string(kKeyLength) + " lower-case hexadecimal digits");
    }
    // A key both mailed and pending (an edit by hand) was mailed: its item does not go again.
    for (const auto& [key, seen] : keys.remembered)
        keys.pending.erase(key);
    return keys;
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
        auto read = ReadItemKeys(keys);
        if (!read)
            return read.Error();
        feed.ItemKeys = std::move(read.Value().remembered);
        feed.PendingKeys = std::move(read.Value().pending);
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

// The list file as it is now, loaded into a document: its feeds, or why it cannot be taken as
// it is. `fault` names the file ("the RSS feed list <path> cannot be read: ..."); `logLine` is
// the receive log's line of it.
struct ListReading {
    bool missing = false;
    std::vector<kvRSSFramework::CFeedSource> feeds;
    std::string fault;
    std::string logLine;
};

ListReading ReadList(XmlDocument& document, const std::string& path, platform::TimePoint now, XmlComments comments)
{
    const XmlLoadResult loaded = document.Load(path, comments);
    if (loaded.failure == XmlLoadFailure::Missing)
        return {true, {}, {}, {}};
    const auto unreadable = [&path](const std::string& text, const std::string& logLine) {
        return ListReading{false, {}, "the RSS feed list " + path + " cannot be read: " + util::Trim(text), logLine};
    };
    if (loaded.failure == XmlLoadFailure::Unreadable)
        return unreadable(loaded.text, "ReadRSSXML: MSXML EXCEPTION! " + loaded.text);
    const std::string loadError = "Error loading XML document for config file " + path + " ";
    if (!loaded.Ok())
        return unreadable(loaded.text, loadError + util::Trim(loaded.text));
    auto feeds = ReadFeeds(document, now);
    if (!feeds)
        return unreadable(feeds.Error().text, loadError + feeds.Error().text);
    return {false, std::move(feeds.Value()), {}, {}};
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

// The keys, then the pending ones, stand where the old element stood, else right after
// LastDownload, else at the end.
void WriteItemKeys(XmlElement& entry, const kvRSSFramework::CFeedSource& feed)
{
    const XmlElement old = entry.Child(kKeys);
    if (feed.ItemKeys || !feed.PendingKeys.empty()) {
        XmlElement written = entry.InsertChildAfter(kKeys, old ? old : entry.Child("LastDownload"));
        for (const auto& [key, seen] : feed.ItemKeys.value_or(kvRSSFramework::RememberedKeys{})) {
            XmlElement child = written.AppendChild(kKey);
            child.SetAttribute(kSeen, std::to_string(seen));
            child.SetText(key);
        }
        for (const auto& [key, pending] : feed.PendingKeys) {
            XmlElement child = written.AppendChild(kPending);
            child.SetAttribute(kSeen, std::to_string(pending.seen));
            child.SetAttribute(kSent, std::to_string(pending.sent));
            if (pending.absent)
                child.SetAttribute(kAbsent, "1");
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
    WriteItemKeys(entry, feed);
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

// Only runs change a feed's run state, and they write it into the file while the console holds
// the list as it read it: a feed whose entry is still in `document` (the file as it is now) takes
// the run state written there, so the console's save never brings back what a run dealt with.
void TakeStoredRunState(const XmlDocument& document, std::vector<kvRSSFramework::CFeedSource>& feeds,
                        platform::TimePoint now)
{
    for (std::size_t index = 0; index < feeds.size(); ++index)
        if (const XmlElement entry = FindEntry(document, feeds, index))
            if (const auto stored = ReadFeed(entry, now))
                CopyRunState(stored.Value(), feeds[index]);
}

// A list that could not be read, at the last reading (`fault` set) or now, is never written:
// it may hold the admin's feeds and their keys, and only the admin can mend it. Loads the file
// as it is now into `document`; a fault found now is kept in `fault` and logged.
platform::Result<void> LoadWritableList(XmlDocument& document, const std::string& path, std::string& fault,
                                        const CMasterConfig::FileContext& context)
{
    if (fault.empty()) {
        const ListReading reading = ReadList(document, path, context.clock.Now(), XmlComments::Keep);
        if (reading.fault.empty())
            return {};
        fault = reading.fault;
        LogConfigLine(context.log, reading.logLine);
    }
    return platform::PermanentFailure(fault + "; it is left as it is");
}

// Whatever is written of the list can be read back whole.
platform::Result<void> SaveList(const XmlDocument& document, const std::string& path,
                                const CMasterConfig::FileContext& context)
{
    return document.Save(path, context.fileIo, platform::kWholeFileCeiling);
}

}  // namespace

std::string CMasterConfig::RssListPath() const { return m_strDataFolder + kRssFile; }

int CMasterConfig::ReadRSSXML(const std::string& folder, const FileContext& context)
{
    const std::string path = (folder.empty() ? m_strDataFolder : folder) + kRssFile;
    m_rssListFault.clear();
    XmlDocument document;
    ListReading reading = ReadList(document, path, context.clock.Now(), XmlComments::Drop);
    if (reading.missing)
        return 0;
    if (!reading.fault.empty()) {
        // Nothing of a list read in part is run or shown: the file stays as it is until mended.
        m_rssListFault = reading.fault;
        m_feeds.clear();
        LogConfigLine(context.log, reading.logLine);
        return 0;
    }
    m_feeds = std::move(reading.feeds);
    return 0;
}

platform::Result<void> CMasterConfig::SaveRSSXML(const FileContext& context)
{
    const std::string path = RssListPath();
    XmlDocument document;
    if (const platform::Result<void> usable = LoadWritableList(document, path, m_rssListFault, context); !usable)
        return usable;
    TakeStoredRunState(document, m_feeds, context.clock.Now());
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
    auto saved = SaveList(document, path, context);
    if (!saved)
        LogConfigLine(context.log, "SaveRSSXML: " + saved.Error().text);
    return saved;
}

platform::Result<CMasterConfig::FeedStateWrite> CMasterConfig::SaveRSSFeedState(std::size_t index,
                                                                                const FileContext& context)
{
    INVARIANT(index < m_feeds.size());
    const std::string path = RssListPath();
    XmlDocument document;
    if (const platform::Result<void> usable = LoadWritableList(document, path, m_rssListFault, context); !usable)
        return usable.Error();
    XmlElement entry = FindEntry(document, m_feeds, index);
    if (!entry)
        return FeedStateWrite::EntryGone;
    WriteRunState(entry, m_feeds[index]);
    if (auto saved = SaveList(document, path, context); !saved)
        return saved.Error();
    return FeedStateWrite::Written;
}
