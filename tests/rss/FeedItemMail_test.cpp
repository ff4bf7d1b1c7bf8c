// The mail of one feed item: subject, structure, and that no text of a feed reaches the HTML
// unescaped or puts a link other than http/https into it.
#include "rss/FeedItemMail.h"

#include <gtest/gtest.h>

#include <string>

#include "testsupport/ParamLabel.h"

namespace {

using namespace kvRSSFramework;

struct HtmlCase {
    const char* label;
    CFeedItem item;
    std::string html;
};

class FeedItemHtmlTable : public ::testing::TestWithParam<HtmlCase> {};

TEST_P(FeedItemHtmlTable, PiecesInOrderEscapedAndOnlyWebLinks)
{
    EXPECT_EQ(FeedItemHtml(GetParam().item), GetParam().html);
}

CFeedItem MakeItem(std::string description, std::string link, std::string author, std::string pubdate)
{
    CFeedItem item;
    item.description = std::move(description);
    item.link = std::move(link);
    item.author = std::move(author);
    item.pubdate = std::move(pubdate);
    return item;
}

INSTANTIATE_TEST_SUITE_P(
    Items, FeedItemHtmlTable,
    ::testing::Values(
        HtmlCase{"AllPieces", MakeItem("Text", "https://a.example/1", "Ann", "Mon, 02 Mar 2026"),
                 "<BR> Article Description:<BR><BR> Text <BR>"
                 "<BR> Complete Article Link: <A href=\"https://a.example/1\">https://a.example/1</A><BR>"
                 "<BR>Article Author: Ann <BR><BR> Article Date: Mon, 02 Mar 2026 <BR>"},
        HtmlCase{"OnlyATitleGivesAnEmptyBody", MakeItem("", "", "", ""), ""},
        HtmlCase{"HostileTextIsEscaped",
                 MakeItem("<script>alert(1)</script>", "", "\"Eve\" <e@x>", "<img src=x onerror=y>"),
                 "<BR> Article Description:<BR><BR> &lt;script&gt;alert(1)&lt;/script&gt; <BR>"
                 "<BR>Article Author: &quot;Eve&quot; &lt;e@x&gt; <BR>"
                 "<BR> Article Date: &lt;img src=x onerror=y&gt; <BR>"},
        HtmlCase{"JavascriptLinkIsLeftOut", MakeItem("", "javascript:alert(document.cookie)", "", ""), ""},
        HtmlCase{"DataAndFileLinksAreLeftOut", MakeItem("d", " file:///etc/passwd", "", ""),
                 "<BR> Article Description:<BR><BR> d <BR>"},
        HtmlCase{"QuoteInAWebLinkCannotLeaveTheAttribute", MakeItem("", "HTTP://a.example/?q=\"><b>", "", ""),
                 "<BR> Complete Article Link: <A href=\"HTTP://a.example/?q=&quot;&gt;&lt;b&gt;\">"
                 "HTTP://a.example/?q=&quot;&gt;&lt;b&gt;</A><BR>"}),
    testsupport::ByLabel());

TEST(FeedItemSubject, DescriptionTitleAndSubjectOnOneLine)
{
    CFeedItem item;
    item.title = "Title\nsecond line";
    EXPECT_EQ(FeedItemSubject("News", item), "RSS : News: Title second line  ");
    item.subject = "Subj";
    EXPECT_EQ(FeedItemSubject("News", item), "RSS : News: Title second line  Subj");
}

TEST(ComposeFeedItemMail, MixedHoldsRelatedHoldsUtf8Html)
{
    CFeedItem item;
    item.title = "Grüße";
    item.description = "Zwölf Äpfel";
    const platform::FixedClock clock(platform::MakeLocalTime(2026, 3, 2, 10, 0, 0));
    const CSMTPMessage mail = ComposeFeedItemMail("Feed", item, "pm@example.test", CSMTPAddress("Reader", "r@example.test"), clock);

    EXPECT_EQ(mail.m_From.m_sFriendlyName, "RssReader");
    EXPECT_EQ(mail.m_From.m_sEmailAddress, "pm@example.test");
    ASSERT_EQ(mail.m_To.size(), 1u);
    EXPECT_EQ(mail.m_To[0].m_sEmailAddress, "r@example.test");
    EXPECT_EQ(mail.m_To[0].m_sFriendlyName, "Reader");
    EXPECT_EQ(mail.m_RootPart.m_sContentType, "multipart/mixed");
    ASSERT_EQ(mail.m_RootPart.Children().size(), 1u);
    const CSMTPBodyPart& related = mail.m_RootPart.Children()[0];
    EXPECT_EQ(related.m_sContentType, "multipart/related");
    ASSERT_EQ(related.Children().size(), 1u);
    const CSMTPBodyPart& html = related.Children()[0];
    EXPECT_EQ(html.m_sContentType, "text/html");
    EXPECT_EQ(html.m_sCharset, "utf-8");
    EXPECT_NE(html.GetHeader(related.GetBoundary()).find("charset=utf-8"), std::string::npos);
    EXPECT_NE(mail.GetHeader().find("Subject: =?utf-8?"), std::string::npos) << mail.GetHeader();
}

}  // namespace
