// The RSS step against real peers (Python's http.server, the aiosmtpd sink) where the reading
// of a document is at stake: lists written by earlier releases, whose readings keyed some items
// otherwise, and memory running out while a feed is read.
#include "rss/CRSSFeedManager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "RssRunFixture.h"
#include "XmlAllocationFault.h"
#include "rss/ItemKey.h"
#include "testsupport/FileText.h"
#include "testsupport/ParamLabel.h"

namespace {

using testsupport::CountOf;
using namespace kvRSSFramework;
using namespace rsstest;

// An item without guid whose description is XHTML, known by its link, title and description.
std::string XhtmlItem(const std::string& title, const std::string& text)
{
    return "<item><title>" + title + "</title><link>https://news.example/" + title +
           "</link><description xmlns=\"http://www.w3.org/1999/xhtml\"><p>" + text + "</p></description></item>";
}

// The key such an item had in lists of the release that read an XHTML description as no field.
std::string KeyWithoutDescription(const std::string& title)
{
    CFeedItem item;
    item.title = title;
    item.link = "https://news.example/" + title;
    return ItemKey(item);
}

// Fault guarded: after an upgrade, every item whose key the new reading changed (an XHTML
// description now read) was mailed again, and a pending mark under its former key was lost;
// four "Daily digest" items that the release before read alike (it mailed one) would count as
// mailed all. Now an item known by its former key stays known under its new key, the mark
// follows it, and items that shared a former key go once each, told.
TEST_F(RssRunTest, AListAnEarlierReleaseWroteMailsAgainOnlyWhatItCouldNotTellApart)
{
    m_http.Put("feed.xml", Rss(XhtmlItem("kept", "kept-text") + XhtmlItem("digest", "Monday") +
                               XhtmlItem("digest", "Tuesday") + XhtmlItem("digest", "Wednesday") +
                               XhtmlItem("digest", "Thursday") + XhtmlItem("pending", "pending-text")));
    const std::string link = m_http.Url("/feed.xml");
    CFeedSource& feed = AddFeed(link);
    const std::int64_t dayBefore =
        std::chrono::duration_cast<std::chrono::seconds>(m_test.m_clock.Now().time_since_epoch()).count() - 86400;
    feed.ItemKeys = RememberedKeys{{KeyWithoutDescription("kept"), dayBefore}, {KeyWithoutDescription("digest"), dayBefore}};
    feed.PendingKeys = {{KeyWithoutDescription("pending"), {dayBefore, 1}}};
    WriteRunState(0);

    Run();

    const std::vector<RecordedMail> mails = m_sink.Mails();
    ASSERT_EQ(mails.size(), 5u) << RssLog();
    const char* texts[] = {"pending-text", "Thursday", "Wednesday", "Tuesday", "Monday"};
    for (std::size_t n = 0; n < mails.size(); ++n)
        EXPECT_NE(BodyOf(mails[n]).find(texts[n]), std::string::npos) << "mail " << n << " is not " << texts[n];
    EXPECT_EQ(CountOf(RssLog(), "RSS feed " + link + ": item 'digest' goes, though it may have been mailed once "
                                "before: an earlier version read it alike with other items of the feed and "
                                "mailed at most one of them"),
              4)
        << RssLog();
    EXPECT_EQ(CountOf(RssLog(), "item 'pending' goes again, as the answer to its earlier send was not recorded: it "
                                "may arrive twice"),
              1)
        << RssLog();
    EXPECT_EQ(Failures(), "");
    const CFeedSource stored = StoredFeeds().at(0);
    ASSERT_TRUE(stored.ItemKeys.has_value());
    EXPECT_EQ(stored.ItemKeys->count(KeyWithoutDescription("kept")), 0u) << "its key took the former key's place";
    EXPECT_EQ(stored.ItemKeys->size(), 7u) << "six items and the shared former key, which ages";
    EXPECT_TRUE(stored.PendingKeys.empty());

    Run();
    EXPECT_EQ(m_sink.MailCount(), 5u) << RssLog();
}

struct MemoryCase {
    const char* label;
    long nth;  // the nth allocation of libxml2 of at least kLarge bytes fails
};

constexpr std::size_t kLarge = 256 * 1024;

class FeedOutOfMemory : public RssRunTest, public ::testing::WithParamInterface<MemoryCase> {};

// Fault guarded: where memory ran out inside an item, the parser gave back a document cut short:
// the item was mailed without its text and recorded, so it never went whole, with exit code 0
// and the parser's "Memory allocation failed" on standard error; where it ran out before any
// document, the feed was told as no XML document with an "Invalid Rss Link" warning. Now that
// feed fails with one line and is left as it was stored; the feeds after it go on.
TEST_P(FeedOutOfMemory, FailsThatFeedOnlyAndLeavesItAsStored)
{
    const std::string large(kLarge + 1000, 'x');
    m_http.Put("large.xml", Rss(Item("one", "Mon, 02 Mar 2026 10:00:00 GMT")));
    m_http.Put("small.xml", Rss(Item("two", "Mon, 02 Mar 2026 10:00:00 GMT")));
    const std::string largeLink = m_http.Url("/large.xml");
    AddFeed(largeLink);
    AddFeed(m_http.Url("/small.xml"));
    Run();
    ASSERT_EQ(m_sink.MailCount(), 2u) << RssLog();
    const CFeedSource before = StoredFeeds().at(0);
    m_http.Put("large.xml", Rss(Item("large", "Tue, 03 Mar 2026 10:00:00 GMT", "<description>" + large +
                                                                                  "</description>") +
                                Item("later", "Wed, 04 Mar 2026 10:00:00 GMT") +
                                Item("one", "Mon, 02 Mar 2026 10:00:00 GMT")));
    m_http.Put("small.xml", Rss(Item("three", "Tue, 03 Mar 2026 10:00:00 GMT") +
                                Item("two", "Mon, 02 Mar 2026 10:00:00 GMT")));

    XmlAllocationFault fault;
    fault.FailAt(GetParam().nth, kLarge);
    ::testing::internal::CaptureStderr();
    Run();
    const std::string standardError = ::testing::internal::GetCapturedStderr();

    ASSERT_TRUE(fault.Failed());
    EXPECT_EQ(standardError, "");
    const std::string line = "RSS feed " + largeLink + ": out of memory while its document was read; nothing of this "
                             "reading is mailed, and the feed is read again at the next run";
    EXPECT_EQ(Failures(), line + "\n");
    EXPECT_EQ(CountOf(RssLog(), line), 1) << RssLog();
    EXPECT_EQ(Subjects(m_sink.Mails()), ItemSubjects({"one", "two", "three"}));
    const CFeedSource stored = StoredFeeds().at(0);
    EXPECT_EQ(stored.Status, before.Status);
    EXPECT_EQ(stored.ItemKeys, before.ItemKeys);
    EXPECT_EQ(stored.PendingKeys, before.PendingKeys);
    EXPECT_EQ(stored.LastDownload, before.LastDownload);
    EXPECT_EQ(stored.LastCheck, before.LastCheck);

    // With memory enough, every item goes whole.
    fault.FailAt(0);
    Run();
    const std::vector<RecordedMail> mails = m_sink.Mails();
    ASSERT_EQ(Subjects(mails), ItemSubjects({"one", "two", "three", "large", "later"}));
    EXPECT_NE(BodyOf(mails[3]).find(large), std::string::npos);
    EXPECT_EQ(Failures(), line + "\n");
}

INSTANTIATE_TEST_SUITE_P(Allocations, FeedOutOfMemory,
                         ::testing::Values(MemoryCase{"BeforeAnyDocument", 1},  // the copy of the input
                                           MemoryCase{"InsideAnItem", 2}),      // the large description's text
                         testsupport::ByLabel());

}  // namespace
