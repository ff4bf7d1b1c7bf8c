// What the tests of the RSS step against real peers share: feeds served by Python's http.server
// and item mails into aiosmtpd sinks, a configuration whose list file is in a temporary data
// folder, a fixed clock that moves an hour per run, the failure lines the step reports, and the
// file calls of the step's writes of the list (m_io, which a test may make fail).
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "config/CAccounts.h"
#include "engine/EngineTestContext.h"
#include "peers/HttpServer.h"
#include "peers/SmtpSink.h"
#include "platform/Clock.h"
#include "platform/LogLine.h"
#include "rss/CRSSFeedManager.h"
#include "testsupport/FaultyFileIo.h"
#include "testsupport/TempDir.h"
#include "testsupport/WaitUntil.h"
#include "util/CUtility.h"

namespace rsstest {

using testsupport::RecordedMail;
using testsupport::SmtpSink;

inline const std::string kReader = "reader@example.test";

// An item known by its link (https://news.example/<title>), with a publication date when given
// and `extra` elements.
inline std::string Item(const std::string& title, const std::string& date, const std::string& extra = "")
{
    return "<item><title>" + title + "</title><link>https://news.example/" + title + "</link>" +
           (date.empty() ? "" : "<pubDate>" + date + "</pubDate>") + extra + "</item>";
}

// The item that Item(title, date) serves, as the feed's reading gives it.
inline kvRSSFramework::CFeedItem ItemOf(const std::string& title, const std::string& date)
{
    kvRSSFramework::CFeedItem item;
    item.title = title;
    item.link = "https://news.example/" + title;
    item.pubdate = date;
    return item;
}

inline std::int64_t SecondsOf(platform::TimePoint time)
{
    return std::chrono::duration_cast<std::chrono::seconds>(time.time_since_epoch()).count();
}

inline std::string Rss(const std::string& items)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><rss version=\"2.0\"><channel><title>News</title>" + items +
           "</channel></rss>";
}

inline std::string SubjectOf(const RecordedMail& mail)
{
    const size_t start = mail.content.find("\r\nSubject: ");
    if (start == std::string::npos)
        return {};
    const size_t value = start + 11;
    size_t end = mail.content.find("\r\n", value);
    // A folded subject continues on lines that start with a blank.
    while (end != std::string::npos && end + 2 < mail.content.size() && mail.content[end + 2] == ' ')
        end = mail.content.find("\r\n", end + 2);
    return CUtility::DecodeHeaderText(mail.content.substr(value, end - value));
}

inline std::vector<std::string> Subjects(const std::vector<RecordedMail>& mails)
{
    std::vector<std::string> subjects;
    for (const RecordedMail& mail : mails)
        subjects.push_back(SubjectOf(mail));
    return subjects;
}

// As decoded, without the two trailing blanks of an item without a subject (the raw header is
// checked once).
inline std::vector<std::string> ItemSubjects(std::initializer_list<const char*> titles)
{
    std::vector<std::string> subjects;
    for (const char* title : titles)
        subjects.push_back(std::string("RSS : Daily news: ") + title);
    return subjects;
}

inline std::string BodyOf(const RecordedMail& mail) { return CUtility::QPDecode(mail.content).bytes; }

// A server entry that takes mail without a log-in on 127.0.0.1:`port`.
inline CSMTPConfig ServerAt(int port, const std::string& name, bool isDefault = false)
{
    CSMTPConfig server;
    server.Name = name;
    server.Host = "127.0.0.1";
    server.Port = port;
    server.Postmaster = "pm@example.test";
    server.AuthMethod = SmtpAuthNone;
    server.Timeout = 20;
    server.DefaultServer = isDefault ? 1 : 0;
    return server;
}

class RssRunTest : public ::testing::Test {
protected:
    RssRunTest()
    {
        m_test.m_config.m_strDataFolder = m_data.Folder();
        CAccounts* account = m_test.m_config.AddAccount("Reader").Value();
        account->dest = kReader;
        account->m_nSmtpServer = 0;
        UseSink(m_sink);
    }

    void UseSink(const SmtpSink& sink) { m_test.m_config.m_smtpServers = {ServerAt(sink.Port(), "sink")}; }

    // A feed of the list, written into the list file as the console would. The reference lasts
    // until the next AddFeed.
    kvRSSFramework::CFeedSource& AddFeed(const std::string& url, const std::string& lastCheck = "",
                                         const std::string& destination = kReader)
    {
        kvRSSFramework::CFeedSource feed;
        feed.Description = "Daily news";
        feed.Link = url;
        feed.Destination = destination;
        feed.LastCheck = lastCheck;
        m_test.m_config.m_feeds.push_back(feed);
        WriteList();
        return m_test.m_config.m_feeds.back();
    }

    CMasterConfig::FileContext Files() const { return {m_test.m_logs.Log(), "", m_test.m_clock}; }

    // The list in memory into the file, as a console save leaves it.
    void WriteList()
    {
        const auto saved = m_test.m_config.SaveRSSXML(Files());
        ASSERT_TRUE(saved.Ok()) << saved.Error().text;
    }

    // The run state of feed `index` in memory into the file, as a run writes it (a console save
    // keeps the run state the file holds).
    void WriteRunState(std::size_t index)
    {
        const auto saved = m_test.m_config.SaveRSSFeedState(index, Files());
        ASSERT_TRUE(saved.Ok()) << saved.Error().text;
        ASSERT_EQ(saved.Value(), CMasterConfig::FeedStateWrite::Written);
    }

    // A batch run after the list was saved; the next one comes an hour later, when an hourly
    // feed is due again.
    // One RSS step of a run of its own: the servers a run stopped are tried again in the next.
    void Run()
    {
        m_context.smtpStops = std::make_shared<SmtpServerStops>();
        WriteList();
        kvRSSFramework::CRSSFeedManager manager(m_context, m_httpOptions);
        manager.UpdateFeeds();
        m_test.m_clock.Advance(std::chrono::hours(1));
    }

    // The feeds as the list file holds them now.
    std::vector<kvRSSFramework::CFeedSource> StoredFeeds() const
    {
        CMasterConfig stored;
        stored.m_strDataFolder = m_data.Folder();
        stored.ReadRSSXML("", Files());
        EXPECT_EQ(stored.m_rssListFault, "");
        return stored.m_feeds;
    }

    std::string RssLog() const { return m_test.LogOf(LogKindRss); }
    std::string Failures() const
    {
        std::string text;
        for (const std::string& line : m_test.m_logs.Failures())
            text += line + "\n";
        return text;
    }

    testsupport::TempDir m_data;
    testsupport::EngineTestContext m_test;
    testsupport::FaultyFileIo m_io;
    // The step's context: the test context's, with its writes through m_io.
    EngineContext m_context{m_test.m_config, m_test.m_reporting, m_test.m_logs.Log(), m_test.m_clock, m_data.Folder(),
                            "/nonexistent/", "testhost", "Batch", m_io};
    SmtpSink m_sink;
    testsupport::HttpServer m_http;
    // The batch run's options, with bounds a busy machine does not reach while the server
    // answers (a test of a server that never answers sets a short bound as the whole
    // download's) and a body cap of 1 MiB.
    net::HttpDownloadOptions m_httpOptions = [] {
        net::HttpDownloadOptions options = kvRSSFramework::CRSSFeedManager::FeedDownloadOptions();
        options.connectTimeout = options.totalTimeout = testsupport::kGenerousWait;
        options.maxBodyBytes = 1024 * 1024;
        return options;
    }();
};

}  // namespace rsstest
