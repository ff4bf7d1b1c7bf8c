/*
 * Tests reading and writing the RSS feed list in the data folder through CMasterConfig. ReadRSSXML
 * replaces m_feeds with the file's entries, SaveRSSXML writes the whole list, and SaveRSSFeedState
 * writes one feed's run state into the file as it stands on disk. Separate configurations stand in
 * for the console and a run working on the same file. The file and m_rssListFault are their shared
 * state: once a list could not be read, both kinds of write refuse and nothing replaces the file.
 * The tests cover both entry forms, attributes and child elements, escaping, the mailed and
 * pending item keys, and failed writes.
 */
#include <gtest/gtest.h>

#include "config/CMasterConfig.h"
#include "config/ConfigTestFiles.h"
#include "testsupport/FaultyFileIo.h"
#include "testsupport/ParamLabel.h"

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

class RssListFileTest : public testsupport::ConfigFileTest {
protected:
    // The list's fixed file name inside the data folder; every test reads and writes this one
    // path.
    std::string FilePath() const { return data.Folder() + "TelmoraSorvaneRss.xml"; }
};

TEST_F(RssListFileTest, AttributeAndChildElementFormsAreRead)
{
    testsupport::WriteFileText(FilePath(),
                               "<RSSFeeds>"
                               "<RSSLinks Description=\"News\" Link=\"  https://example.com/feed  \" RefreshRate=\"2\""
                               " LastCheck=\"l\" CurrentCheck=\"c\" Destination=\"news@example.com\"/>"
                               "<RSSLinks><Description>Blog</Description><Link>https://example.org/rss</Link>"
                               "<RefreshRate>7</RefreshRate><Destination>blog@example.org</Destination></RSSLinks>"
                               "<RSSLinks Link=\"https://example.net/\"/>"
                               "</RSSFeeds>");
    auto config = NewConfig();
    // A leftover feed before reading shows that a readable file replaces m_feeds instead of
    // appending to it: three entries afterwards, not four.
    config->m_feeds.emplace_back();
    EXPECT_EQ(config->ReadRSSXML("", Context()), 0);
    ASSERT_EQ(config->m_feeds.size(), 3u);
    const auto& news = config->m_feeds[0];
    // White space around the Link is trimmed on reading.
    EXPECT_EQ(news.Link, "https://example.com/feed");
    // Rate text "2" maps to the 5-minute rate, and rate text "7" (checked below) to the hourly
    // rate.
    EXPECT_EQ(news.RefreshRate, kvRSSFramework::RefreshEvery5Minutes);
    EXPECT_EQ(news.LastCheck, "l");
    EXPECT_EQ(news.Destination, "news@example.com");
    // A feed with a rate gets a schedule, and the schedule starts out not busy.
    ASSERT_NE(news.Schedule, nullptr);
    EXPECT_EQ(news.Schedule->m_bBusy, 0);
    EXPECT_EQ(config->m_feeds[1].Description, "Blog");
    EXPECT_EQ(config->m_feeds[1].RefreshRate, kvRSSFramework::RefreshHourly);
    // RefreshRateText keeps the file's text exactly, even where the parsed rate differs from it.
    EXPECT_EQ(news.RefreshRateText, "2");
    EXPECT_EQ(config->m_feeds[1].RefreshRateText, "7");  // kept as read, though it counts as 3
    // The third entry has only a Link, so it gets no schedule and an empty rate text.
    EXPECT_EQ(config->m_feeds[2].Schedule, nullptr);  // no rate, no schedule
    EXPECT_EQ(config->m_feeds[2].RefreshRateText, "");
}

// The fixture's clock stands at 2 January 2026, 03:04:05: a 5-minute feed that starts at 00:01
// runs next at 03:06, an hourly one that starts at 02:00 at 03:58; a feed without a rate has no
// schedule and keeps its text.
TEST_F(RssListFileTest, ReaderRecalculatesCurrentCheckFromTheSchedule)
{
    // CurrentCheck is kept as day:hour:minute, and a stored value is replaced by the next run the
    // schedule computes, whether it was empty or held text.
    testsupport::WriteFileText(FilePath(),
                               "<RSSFeeds>"
                               "<RSSLinks Link=\"a\" RefreshRate=\"2\" CurrentCheck=\"\"/>"
                               "<RSSLinks><Link>b</Link><RefreshRate>3</RefreshRate>"
                               "<CurrentCheck>30:2:0</CurrentCheck></RSSLinks>"
                               "<RSSLinks Link=\"c\" CurrentCheck=\"30:2:0\"/>"
                               "</RSSFeeds>");
    auto config = NewConfig();
    config->ReadRSSXML("", Context());
    ASSERT_EQ(config->m_feeds.size(), 3u);
    // Five-minute steps from 00:01 reach 03:01 and then 03:06; 03:01 is before the clock's
    // 03:04:05, so 03:06 is chosen, giving "2:3:6".
    EXPECT_EQ(config->m_feeds[0].CurrentCheck, "2:3:6");
    EXPECT_EQ(config->m_feeds[0].Schedule->IntervalKind, 1);
    EXPECT_EQ(config->m_feeds[1].CurrentCheck, "2:3:58");
    EXPECT_EQ(config->m_feeds[1].Schedule->Name, "RSS Link");
    // Without a rate there is no schedule to compute from, so "30:2:0" stays as read.
    EXPECT_EQ(config->m_feeds[2].CurrentCheck, "30:2:0");
    EXPECT_EQ(config->m_feeds[2].Schedule, nullptr);
}

TEST_F(RssListFileTest, RoundTripAndEmptyList)
{
    auto config = NewConfig();
    kvRSSFramework::CFeedSource feed;
    // Ampersand and angle brackets must come out escaped, and the non-ASCII letter must pass
    // through unchanged, as the expected text shows.
    feed.Description = "Ärger & <Freude>";
    feed.Link = "https://example.com/?a=1&b=2";
    // The daily rate is written as RefreshRate 1.
    feed.RefreshRate = kvRSSFramework::RefreshDaily;
    feed.Destination = "x@example.com";
    feed.LastCheck = "Mon, 05 Jan 2026 10:00:00 GMT";
    feed.CurrentCheck = "2:3:6";
    feed.LastDownload = 1767225600;
    // Keys are given with b first, yet the file lists a first; the read-back comparison below
    // still matches, so key order carries no meaning.
    feed.ItemKeys = kvRSSFramework::RememberedKeys{{std::string(64, 'b'), 1767225601}, {std::string(64, 'a'), 1767225600}};
    feed.Status = "Invalid Link";
    config->m_feeds.push_back(feed);
    kvRSSFramework::CFeedSource withoutKeys;
    withoutKeys.Link = "https://example.org/old";
    // An empty but present key set is written as "<ItemKeys />" and reads back as an empty set,
    // not as "no keys" (std::nullopt).
    withoutKeys.ItemKeys = kvRSSFramework::RememberedKeys{};
    config->m_feeds.push_back(withoutKeys);
    ASSERT_TRUE(config->SaveRSSXML(Context()).Ok());
    // Description, LastCheck, CurrentCheck and Destination are written even when empty;
    // LastDownload and Status are left out for the second feed, whose values are unset.
    EXPECT_EQ(testsupport::ReadFileText(FilePath()),
              "<RSSFeeds>\n"
              "  <RSSLinks>\n"
              "    <Description>Ärger &amp; &lt;Freude&gt;</Description>\n"
              "    <Link>https://example.com/?a=1&amp;b=2</Link>\n"
              "    <RefreshRate>1</RefreshRate>\n"
              "    <LastCheck>Mon, 05 Jan 2026 10:00:00 GMT</LastCheck>\n"
              "    <CurrentCheck>2:3:6</CurrentCheck>\n"
              "    <Destination>x@example.com</Destination>\n"
              "    <LastDownload>1767225600</LastDownload>\n"
              "    <ItemKeys>\n"
              "      <Key seen=\"1767225600\">" + std::string(64, 'a') + "</Key>\n"
              "      <Key seen=\"1767225601\">" + std::string(64, 'b') + "</Key>\n"
              "    </ItemKeys>\n"
              "    <Status>Invalid Link</Status>\n"
              "  </RSSLinks>\n"
              "  <RSSLinks>\n"
              "    <Description></Description>\n"
              "    <Link>https://example.org/old</Link>\n"
              "    <RefreshRate>0</RefreshRate>\n"
              "    <LastCheck></LastCheck>\n"
              "    <CurrentCheck></CurrentCheck>\n"
              "    <Destination></Destination>\n"
              "    <ItemKeys />\n"
              "  </RSSLinks>\n"
              "</RSSFeeds>\n");

    auto again = NewConfig();
    again->ReadRSSXML("", Context());
    ASSERT_EQ(again->m_feeds.size(), 2u);
    EXPECT_EQ(again->m_feeds[0].ItemKeys, feed.ItemKeys);
    EXPECT_EQ(again->m_feeds[1].ItemKeys, kvRSSFramework::RememberedKeys{}) << "an empty element is kept";
    again->m_feeds.pop_back();
    EXPECT_EQ(again->m_feeds[0].Description, feed.Description);
    EXPECT_EQ(again->m_feeds[0].Link, feed.Link);
    EXPECT_EQ(again->m_feeds[0].RefreshRate, kvRSSFramework::RefreshDaily);
    EXPECT_EQ(again->m_feeds[0].LastCheck, feed.LastCheck);
    EXPECT_EQ(again->m_feeds[0].Destination, feed.Destination);
    EXPECT_EQ(again->m_feeds[0].LastDownload, feed.LastDownload);
    EXPECT_EQ(again->m_feeds[0].Status, feed.Status);
    // Daily: 00:01 + 5-minute steps, the first after 03:04:05.
    EXPECT_EQ(again->m_feeds[0].CurrentCheck, "2:3:6");

    // Saving an empty list writes a bare root element.
    again->m_feeds.clear();
    ASSERT_TRUE(again->SaveRSSXML(Context()).Ok());
    EXPECT_EQ(testsupport::ReadFileText(FilePath()), "<RSSFeeds />\n");
    // Reading that empty root into the first configuration empties its feed list too.
    config->ReadRSSXML("", Context());
    EXPECT_TRUE(config->m_feeds.empty());
}

// Keys whose answer is not recorded stay pending through every write, the console's save and
// a run's write of one feed alike, and read back as pending, never as keys, with the flag of an
// item away from the feed.
TEST_F(RssListFileTest, PendingKeysAreWrittenAndReadBackAsPending)
{
    const std::string mailed(64, 'a');
    const std::string once(64, 'b');
    const std::string twice(64, 'c');
    const std::string away(64, 'd');
    auto config = NewConfig();
    kvRSSFramework::CFeedSource feed;
    feed.Link = "https://example.com/feed";
    feed.ItemKeys = kvRSSFramework::RememberedKeys{{mailed, 1767225600}};
    // Each pending key holds its seen time and send count, plus an optional third value that sets
    // the absent flag.
    feed.PendingKeys = {{once, {1767225601, 1}}, {twice, {1767225602, 2}}, {away, {1767225603, 2, true}}};
    config->m_feeds.push_back(feed);
    ASSERT_TRUE(config->SaveRSSXML(Context()).Ok());
    // Pending keys are written as Pending elements with a sent count; absent="1" appears only on
    // the flagged one.
    const std::string keys = "    <ItemKeys>\n"
                             "      <Key seen=\"1767225600\">" + mailed + "</Key>\n"
                             "      <Pending seen=\"1767225601\" sent=\"1\">" + once + "</Pending>\n"
                             "      <Pending seen=\"1767225602\" sent=\"2\">" + twice + "</Pending>\n"
                             "      <Pending seen=\"1767225603\" sent=\"2\" absent=\"1\">" + away + "</Pending>\n"
                             "    </ItemKeys>\n";
    EXPECT_NE(testsupport::ReadFileText(FilePath()).find(keys), std::string::npos) << testsupport::ReadFileText(FilePath());

    auto again = NewConfig();
    again->ReadRSSXML("", Context());
    ASSERT_EQ(again->m_feeds.size(), 1u);
    EXPECT_EQ(again->m_feeds[0].ItemKeys, feed.ItemKeys);
    EXPECT_EQ(again->m_feeds[0].PendingKeys, feed.PendingKeys);

    // Stands in for a run's outcome: one pending key dropped, one moved to the mailed keys with a
    // new time, and the away flag cleared; only feed 0 is then written.
    again->m_feeds[0].PendingKeys.erase(twice);
    (*again->m_feeds[0].ItemKeys)[once] = 1767225700;
    again->m_feeds[0].PendingKeys.erase(once);
    again->m_feeds[0].PendingKeys[away].absent = false;
    ASSERT_TRUE(again->SaveRSSFeedState(0, Context()).Ok());
    auto third = NewConfig();
    third->ReadRSSXML("", Context());
    // The mailed keys are now the original one plus the key that moved over from pending.
    EXPECT_EQ(third->m_feeds.at(0).ItemKeys->size(), 2u);
    // Only the key that was away stays pending, and its flag reads back false because the absent
    // attribute is no longer written.
    EXPECT_EQ(third->m_feeds[0].PendingKeys, (kvRSSFramework::PendingKeyList{{away, {1767225603, 2}}}));
}

// Fault guarded: the console's save wrote each feed's run state as the console had read it,
// over what the runs wrote meanwhile: the items mailed since went again, and an item held after
// two sends without a recorded answer went a third time. A feed whose entry is still in the file
// keeps the run state written there; the console's edits are written.
TEST_F(RssListFileTest, TheConsolesSaveKeepsTheRunStateARunWroteMeanwhile)
{
    const std::string before(64, 'a');
    const std::string mailed(64, 'b');
    const std::string held(64, 'c');
    auto console = NewConfig();
    kvRSSFramework::CFeedSource feed;
    feed.Link = "https://example.com/feed";
    feed.Destination = "x@example.com";
    feed.ItemKeys = kvRSSFramework::RememberedKeys{{before, 1767225600}};
    console->m_feeds.push_back(feed);
    // The console writes the list first, so the run below has an entry to read and update.
    ASSERT_TRUE(console->SaveRSSXML(Context()).Ok());

    auto run = NewConfig();
    run->ReadRSSXML("", Context());
    ASSERT_EQ(run->m_feeds.size(), 1u);
    kvRSSFramework::CFeedSource& ran = run->m_feeds[0];
    (*ran.ItemKeys)[mailed] = 1767225700;
    ran.PendingKeys = {{held, {1767225701, 2}}};
    ran.LastCheck = "Mon, 05 Jan 2026 10:00:00 GMT";
    ran.LastDownload = 1767225702;
    ran.Status = "Invalid Link";
    // The run writes only its feed's state: the new mailed key, a key held after two sends,
    // LastCheck, LastDownload and Status.
    ASSERT_TRUE(run->SaveRSSFeedState(0, Context()).Ok());

    console->m_feeds[0].Description = "Edited";
    kvRSSFramework::CFeedSource added;
    added.Link = "https://example.org/new";
    console->m_feeds.push_back(added);
    // The console still holds the state it first wrote, and now adds a feed and edits a
    // description before saving the whole list.
    ASSERT_TRUE(console->SaveRSSXML(Context()).Ok());

    auto stored = NewConfig();
    stored->ReadRSSXML("", Context());
    ASSERT_EQ(stored->m_feeds.size(), 2u);
    const kvRSSFramework::CFeedSource& kept = stored->m_feeds[0];
    // The console's edit wins for the description, while the run state written meanwhile is kept
    // for ItemKeys, PendingKeys, LastCheck, LastDownload and Status.
    EXPECT_EQ(kept.Description, "Edited");
    EXPECT_EQ(kept.ItemKeys, ran.ItemKeys);
    EXPECT_EQ(kept.PendingKeys, ran.PendingKeys);
    EXPECT_EQ(kept.LastCheck, ran.LastCheck);
    EXPECT_EQ(kept.LastDownload, ran.LastDownload);
    EXPECT_EQ(kept.Status, ran.Status);
    EXPECT_EQ(stored->m_feeds[1].Link, added.Link);
    // The added feed never had keys, so it reads back with no ItemKeys at all rather than an empty
    // set.
    EXPECT_EQ(stored->m_feeds[1].ItemKeys, std::nullopt);
}

// A key both mailed and pending (an edit by hand) counts as mailed; of two pending elements of
// one key, the higher count holds.
TEST_F(RssListFileTest, AKeyBothMailedAndPendingCountsAsMailed)
{
    const std::string a(64, 'a');
    const std::string b(64, 'b');
    // Key a is pending (seen 5, sent 1) and mailed (seen 4); key b is pending twice, first with
    // seen 6 and sent 2, then with seen 7 and sent 1.
    testsupport::WriteFileText(FilePath(), "<RSSFeeds><RSSLinks><Link>x</Link><ItemKeys>"
                                           "<Pending seen=\"5\" sent=\"1\">" + a + "</Pending><Key seen=\"4\">" + a +
                                               "</Key><Pending seen=\"6\" sent=\"2\">" + b +
                                               "</Pending><Pending seen=\"7\" sent=\"1\">" + b +
                                               "</Pending></ItemKeys></RSSLinks></RSSFeeds>");
    auto config = NewConfig();
    config->ReadRSSXML("", Context());
    ASSERT_EQ(config->m_feeds.size(), 1u);
    // Key a is kept only as mailed, with the mailed element's time 4.
    EXPECT_EQ(config->m_feeds[0].ItemKeys, (kvRSSFramework::RememberedKeys{{a, 4}}));
    // Key b keeps the higher count 2 together with seen 7, taken from the other element.
    EXPECT_EQ(config->m_feeds[0].PendingKeys, (kvRSSFramework::PendingKeyList{{b, {7, 2}}}));
}

// Faults guarded: a CR of a value (a feed title's "&#13;" that became a LastCheck) was written
// raw, and reading turns CR LF into LF, so the value read back differed from the one written; a
// value of white space alone read back empty.
TEST_F(RssListFileTest, EveryTextReadsBackAsItWasWritten)
{
    auto config = NewConfig();
    kvRSSFramework::CFeedSource feed;
    feed.Link = "https://example.com/feed";
    // Mixes CR LF, a tab and a lone CR, so that line-end normalisation on reading would change the
    // value.
    feed.Description = "two\r\nlines\tand\rmore";
    feed.LastCheck = "Title\r\nwith a CR\r";
    feed.Destination = "x@example.com";
    config->m_feeds.push_back(feed);
    ASSERT_TRUE(config->SaveRSSXML(Context()).Ok());
    // Each CR is written as the character reference &#13; while LF stays raw; a raw CR before LF
    // would be merged into LF on reading.
    EXPECT_NE(testsupport::ReadFileText(FilePath()).find("<LastCheck>Title&#13;\nwith a CR&#13;</LastCheck>"),
              std::string::npos)
        << testsupport::ReadFileText(FilePath());

    auto again = NewConfig();
    again->ReadRSSXML("", Context());
    ASSERT_EQ(again->m_feeds.size(), 1u);
    EXPECT_EQ(again->m_feeds[0].Description, feed.Description);
    EXPECT_EQ(again->m_feeds[0].LastCheck, feed.LastCheck);

    // A run's write of one feed's state as well.
    again->m_feeds[0].LastCheck = "A\rB";
    ASSERT_TRUE(again->SaveRSSFeedState(0, Context()).Ok());
    auto third = NewConfig();
    third->ReadRSSXML("", Context());
    EXPECT_EQ(third->m_feeds.at(0).LastCheck, "A\rB");

    // Texts of white space alone, which a reader drops where they are plain text.
    third->m_feeds[0].Description = "   ";
    third->m_feeds[0].Destination = "\t";
    ASSERT_TRUE(third->SaveRSSXML(Context()).Ok());
    third->m_feeds[0].LastCheck = " \n ";
    ASSERT_TRUE(third->SaveRSSFeedState(0, Context()).Ok());
    auto fourth = NewConfig();
    fourth->ReadRSSXML("", Context());
    ASSERT_EQ(fourth->m_feeds.size(), 1u) << testsupport::ReadFileText(FilePath());
    EXPECT_EQ(fourth->m_feeds[0].Description, "   ");
    EXPECT_EQ(fourth->m_feeds[0].Destination, "\t");
    EXPECT_EQ(fourth->m_feeds[0].LastCheck, " \n ");
}

TEST_F(RssListFileTest, MissingFileLeavesTheFeedsAndMayBeWritten)
{
    auto config = NewConfig();
    // The leftover feed shows that a missing file is not an error: m_feeds is kept, no fault is
    // recorded, and the list may then be saved.
    config->m_feeds.emplace_back();
    config->ReadRSSXML("", Context());
    EXPECT_EQ(config->m_feeds.size(), 1u);
    EXPECT_EQ(config->m_rssListFault, "");
    EXPECT_TRUE(config->SaveRSSXML(Context()).Ok());
}

TEST_F(RssListFileTest, FailedSaveIsReportedAndKeepsTheFile)
{
    testsupport::WriteFileText(FilePath(), "<RSSFeeds />");
    auto config = NewConfig();
    config->m_feeds.resize(3);
    {
        // The limit is in force only inside this block; three feeds do not fit in it, so the save
        // fails and the file keeps its old content.
        testsupport::ScopedFileSizeLimit limit(16);
        EXPECT_FALSE(config->SaveRSSXML(Context()).Ok());
    }
    EXPECT_EQ(testsupport::ReadFileText(FilePath()), "<RSSFeeds />");
}


// The run state of one feed goes into the file as it is when the run writes it: what the admin
// changed by hand meanwhile stays, comments and the old attribute form included, and of two
// entries with one Link and Destination the right one gets it.
TEST_F(RssListFileTest, FeedStateReplacesOnlyThatFeedsRunStateInTheFileAsItIsNow)
{
    // The twin has the same Link and Destination as the attribute-form entry, so the state write
    // must find the right one of the two.
    const std::string twin = "<RSSLinks><Link>https://a.example/</Link><Destination>x@example.com</Destination>"
                             "<LastCheck>twin</LastCheck><ItemKeys><Key seen=\"1\">" + std::string(64, 'c') +
                             "</Key></ItemKeys></RSSLinks>";
    testsupport::WriteFileText(FilePath(),
                               "<RSSFeeds><!-- the admin's note -->"
                               "<RSSLinks Link=\"https://a.example/\" Destination=\"x@example.com\" LastCheck=\"a\""
                               " Status=\"Invalid Link\"/>"
                               "<RSSLinks><Description>B</Description><Link>https://b.example/</Link></RSSLinks>" +
                                   twin + "</RSSFeeds>");
    auto config = NewConfig();
    config->ReadRSSXML("", Context());
    // Feed index 2 is the twin; after the file changes below, the twin is the fourth entry.
    ASSERT_EQ(config->m_feeds.size(), 3u);
    // Meanwhile by hand: a feed on top, B renamed.
    testsupport::WriteFileText(FilePath(),
                               "<RSSFeeds><!-- the admin's note -->"
                               "<RSSLinks><Link>https://new.example/</Link></RSSLinks>"
                               "<RSSLinks Link=\"https://a.example/\" Destination=\"x@example.com\" LastCheck=\"a\""
                               " Status=\"Invalid Link\"/>"
                               "<RSSLinks><Description>B renamed</Description><Link>https://b.example/</Link></RSSLinks>" +
                                   twin + "</RSSFeeds>");
    kvRSSFramework::CFeedSource& feed = config->m_feeds[2];
    feed.LastCheck = "Tue, 03 Mar 2026 10:00:00 GMT";
    feed.LastDownload = 1772532000;
    feed.ItemKeys = kvRSSFramework::RememberedKeys{{std::string(64, 'c'), 1772532000}, {std::string(64, 'd'), 1772532000}};
    feed.Status = "";
    // Changes feed 0 in memory, but only feed 2's state is written, so this value must not reach
    // the file.
    config->m_feeds[0].LastCheck = "not written";

    ASSERT_TRUE(config->SaveRSSFeedState(2, Context()).Ok());

    // Only the twin's state changed; the comment, the new entry, the attribute entry and the
    // rename remain. LastDownload is added after the existing child elements, the empty Status is
    // left out, and the whole file is re-indented.
    EXPECT_EQ(testsupport::ReadFileText(FilePath()),
              "<RSSFeeds>\n"
              "  <!-- the admin's note -->\n"
              "  <RSSLinks>\n"
              "    <Link>https://new.example/</Link>\n"
              "  </RSSLinks>\n"
              "  <RSSLinks Link=\"https://a.example/\" Destination=\"x@example.com\" LastCheck=\"a\" Status=\"Invalid Link\" />\n"
              "  <RSSLinks>\n"
              "    <Description>B renamed</Description>\n"
              "    <Link>https://b.example/</Link>\n"
              "  </RSSLinks>\n"
              "  <RSSLinks>\n"
              "    <Link>https://a.example/</Link>\n"
              "    <Destination>x@example.com</Destination>\n"
              "    <LastCheck>Tue, 03 Mar 2026 10:00:00 GMT</LastCheck>\n"
              "    <ItemKeys>\n"
              "      <Key seen=\"1772532000\">" + std::string(64, 'c') + "</Key>\n"
              "      <Key seen=\"1772532000\">" + std::string(64, 'd') + "</Key>\n"
              "    </ItemKeys>\n"
              "    <LastDownload>1772532000</LastDownload>\n"
              "  </RSSLinks>\n"
              "</RSSFeeds>\n");

    // The attribute form gives way to the element the program writes.
    config->m_feeds[0].LastCheck = "b";
    config->m_feeds[0].Status = "";
    // Writing feed 0 turns its attribute-form entry into elements; the empty Status is dropped,
    // and the entry still has no keys.
    ASSERT_TRUE(config->SaveRSSFeedState(0, Context()).Ok());
    auto again = NewConfig();
    again->ReadRSSXML("", Context());
    // Four entries, because the hand-added entry now sits on top, shifting the attribute entry to
    // index 1 and the twin to 3.
    ASSERT_EQ(again->m_feeds.size(), 4u);
    EXPECT_EQ(again->m_feeds[1].LastCheck, "b");
    EXPECT_EQ(again->m_feeds[1].Status, "");
    EXPECT_EQ(again->m_feeds[1].ItemKeys, std::nullopt);
    EXPECT_EQ(again->m_feeds[3].ItemKeys, feed.ItemKeys);
}

TEST_F(RssListFileTest, FeedStateOfAFeedNoLongerInTheFileIsNotWritten)
{
    testsupport::WriteFileText(FilePath(), "<RSSFeeds><RSSLinks><Link>https://a.example/</Link></RSSLinks></RSSFeeds>");
    auto config = NewConfig();
    config->ReadRSSXML("", Context());
    ASSERT_EQ(config->m_feeds.size(), 1u);
    // The only entry now has another Link, so feed 0's entry is gone from the file.
    const std::string changed = "<RSSFeeds><RSSLinks><Link>https://b.example/</Link></RSSLinks></RSSFeeds>";
    testsupport::WriteFileText(FilePath(), changed);
    config->m_feeds[0].LastCheck = "not written";

    const auto saved = config->SaveRSSFeedState(0, Context());

    ASSERT_TRUE(saved.Ok()) << saved.Error().text;
    // A vanished entry is not an error: the result is Ok with EntryGone, and the file is left as
    // written.
    EXPECT_EQ(saved.Value(), CMasterConfig::FeedStateWrite::EntryGone);
    EXPECT_EQ(testsupport::ReadFileText(FilePath()), changed);
    std::filesystem::remove(FilePath());
    // With the file removed, the state write reports EntryGone as well and does not create the
    // file.
    const auto gone = config->SaveRSSFeedState(0, Context());
    ASSERT_TRUE(gone.Ok());
    EXPECT_EQ(gone.Value(), CMasterConfig::FeedStateWrite::EntryGone) << "a list that is gone is not written anew";
    EXPECT_FALSE(std::filesystem::exists(FilePath()));
}

// Every write of the list goes through the context's file calls: a full disk leaves the file
// as it was, for a run's write and the console's save alike.
TEST_F(RssListFileTest, AWriteThatFailsLeavesTheFileAsItWas)
{
    const std::string list = "<RSSFeeds><RSSLinks><Link>https://a.example/</Link></RSSLinks></RSSFeeds>";
    testsupport::WriteFileText(FilePath(), list);
    auto config = NewConfig();
    config->ReadRSSXML("", Context());
    config->m_feeds.at(0).LastCheck = "not written";
    testsupport::FaultyFileIo io;
    // Makes the context's write call fail with ENOSPC.
    io.FailAt(testsupport::FaultyFileIo::kWrite, ENOSPC, 0);
    // The context gets the same log, folder and clock as the fixture, but routes file calls
    // through the failing I/O object.
    const CMasterConfig::FileContext full{log, program.Folder(), clock, io};

    const auto state = config->SaveRSSFeedState(0, full);
    const auto whole = config->SaveRSSXML(full);

    ASSERT_FALSE(state.Ok());
    // The error carries the system's text for ENOSPC.
    EXPECT_NE(state.Error().text.find("No space left on device"), std::string::npos) << state.Error().text;
    EXPECT_FALSE(whole.Ok());
    // Neither the run's write nor the console's save changed the file.
    EXPECT_EQ(testsupport::ReadFileText(FilePath()), list);
}

// One unreadable list: its label, what the file holds and the expected start of the fault text
// after the common prefix.
struct UnreadableCase {
    const char* label;
    std::string content;  // empty: the list's name is a folder
    std::string fault;
    // The receive log's line, after the file's path where it names it.
    std::string logLine = "Error loading XML document for config file";
};

class UnreadableRssList : public RssListFileTest, public ::testing::WithParamInterface<UnreadableCase> {
protected:
    // The data folder's names besides the log folder.
    std::vector<std::string> DataFolderNames() const
    {
        // Lists the data folder's entries except Logs, so the test can see whether any backup or
        // temporary file was left behind.
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(data.Path()))
            if (entry.path().filename() != "Logs")
                names.push_back(entry.path().filename().string());
        return names;
    }
};

// Fault guarded: a list that could not be parsed was moved aside and replaced by an empty one,
// with no word of it but a log line: every feed and what it had mailed was gone.
TEST_P(UnreadableRssList, IsNeverWrittenBackedUpOrReplaced)
{
    const UnreadableCase& c = GetParam();
    // An empty content stands for a folder at the list's path, which cannot be opened as a file at
    // all.
    if (c.content.empty())
        std::filesystem::create_directory(FilePath());
    else
        testsupport::WriteFileText(FilePath(), c.content);
    // The fault text must start with this string; it is checked as a prefix with rfind(..., 0),
    // since the rest depends on the parser's message.
    const std::string expectedFault = "the RSS feed list " + FilePath() + " cannot be read: " + c.fault;

    auto config = NewConfig();
    config->m_feeds.emplace_back();
    config->ReadRSSXML("", Context());

    // Unlike a missing file, an unreadable one empties m_feeds, so no stale feeds stay in memory.
    EXPECT_TRUE(config->m_feeds.empty());
    EXPECT_EQ(config->m_rssListFault.rfind(expectedFault, 0), 0u) << config->m_rssListFault;
    // Fault guarded: the reader's own log lines were dropped when its reading became safe.
    const std::string logLine = c.logLine == "ReadRSSXML: MSXML EXCEPTION! "
                                    ? c.logLine
                                    : c.logLine + " " + FilePath() + " " + c.fault;
    EXPECT_NE(testsupport::LogText(data.Folder()).find(logLine), std::string::npos) << testsupport::LogText(data.Folder());
    // Adds a feed so that a save has something to write; both writers must still refuse, with the
    // same fault text.
    config->m_feeds.emplace_back().Link = "https://added.example/";
    const auto saved = config->SaveRSSXML(Context());
    ASSERT_FALSE(saved.Ok());
    EXPECT_EQ(saved.Error().text.rfind(expectedFault, 0), 0u) << saved.Error().text;
    EXPECT_FALSE(config->SaveRSSFeedState(0, Context()).Ok());

    // A configuration that never read it finds the fault at its save.
    auto other = NewConfig();
    other->m_feeds.emplace_back().Link = "https://other.example/";
    EXPECT_FALSE(other->SaveRSSXML(Context()).Ok());
    EXPECT_EQ(other->m_rssListFault.rfind(expectedFault, 0), 0u) << other->m_rssListFault;

    if (!c.content.empty()) {
        EXPECT_EQ(testsupport::ReadFileText(FilePath()), c.content);
    }
    // Exactly one name remains: the list itself, with no copy or temporary file beside it.
    EXPECT_EQ(DataFolderNames(), std::vector<std::string>{"TelmoraSorvaneRss.xml"}) << "no backup, no temporary file";
}

// A well-formed key of 64 lowercase hexadecimal digits, used where a case breaks some other part.
const std::string kKeyA(64, 'a');

// Entry numbers and ItemKeys element numbers in the fault texts count from 1; a hexadecimal key in
// upper case, a missing or non-numeric seen time, a foreign element, and a Pending without a count
// or with sent="0" each make the list unreadable.
INSTANTIATE_TEST_SUITE_P(
    Files, UnreadableRssList,
    ::testing::Values(
        UnreadableCase{"NotWellFormed", "<RSSFeeds><RSSLinks Link=\"https://example.com/feed\">", "XML Error: "},
        UnreadableCase{"WrongRoot", "<Feeds><RSSLinks><Link>x</Link></RSSLinks></Feeds>",
                       "its root element is not <RSSFeeds>"},
        UnreadableCase{"EntryWithoutLink",
                       "<RSSFeeds><RSSLinks><Link>x</Link></RSSLinks><RSSLinks Description=\"d\"/></RSSFeeds>",
                       "its RSSLinks entry 2: it has no Link"},
        UnreadableCase{"KeyNotHexadecimal",
                       "<RSSFeeds><RSSLinks><Link>x</Link><ItemKeys><Key seen=\"1\">xyz</Key></ItemKeys></RSSLinks></RSSFeeds>",
                       "its RSSLinks entry 1: its ItemKeys element does not parse: element 1 is not"},
        UnreadableCase{"KeyInUpperCase",
                       "<RSSFeeds><RSSLinks><Link>x</Link><ItemKeys><Key seen=\"1\">" + std::string(64, 'A') +
                           "</Key></ItemKeys></RSSLinks></RSSFeeds>",
                       "its RSSLinks entry 1: its ItemKeys element does not parse"},
        UnreadableCase{"KeyWithoutItsTime",
                       "<RSSFeeds><RSSLinks><Link>x</Link><ItemKeys><Key seen=\"1\">" + kKeyA + "</Key><Key>" + kKeyA +
                           "</Key></ItemKeys></RSSLinks></RSSFeeds>",
                       "its RSSLinks entry 1: its ItemKeys element does not parse: element 2 is not"},
        UnreadableCase{"KeyTimeNotANumber",
                       "<RSSFeeds><RSSLinks><Link>x</Link><ItemKeys><Key seen=\"soon\">" + kKeyA +
                           "</Key></ItemKeys></RSSLinks></RSSFeeds>",
                       "its RSSLinks entry 1: its ItemKeys element does not parse"},
        UnreadableCase{"OtherElementAmongKeys",
                       "<RSSFeeds><RSSLinks><Link>x</Link><ItemKeys><Item/></ItemKeys></RSSLinks></RSSFeeds>",
                       "its RSSLinks entry 1: its ItemKeys element does not parse"},
        UnreadableCase{"PendingWithoutItsCount",
                       "<RSSFeeds><RSSLinks><Link>x</Link><ItemKeys><Pending seen=\"1\">" + kKeyA +
                           "</Pending></ItemKeys></RSSLinks></RSSFeeds>",
                       "its RSSLinks entry 1: its ItemKeys element does not parse: element 1 is not"},
        UnreadableCase{"PendingCountedNone",
                       "<RSSFeeds><RSSLinks><Link>x</Link><ItemKeys><Pending seen=\"1\" sent=\"0\">" + kKeyA +
                           "</Pending></ItemKeys></RSSLinks></RSSFeeds>",
                       "its RSSLinks entry 1: its ItemKeys element does not parse"},
        UnreadableCase{"FolderInItsPlace", "", "", "ReadRSSXML: MSXML EXCEPTION! "}),
    testsupport::ByLabel());
