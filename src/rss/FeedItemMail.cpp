#include "rss/FeedItemMail.h"

#include "util/Text.h"

namespace kvRSSFramework {

namespace {

// Titles often carry the line breaks of the feed's XML; a header value is one line.
std::string OneLine(std::string_view text)
{
    std::string line;
    for (char c : text)
        line += (c == '\r' || c == '\n' || c == '\t') ? ' ' : c;
    return line;
}

}  // namespace

std::string HtmlEscape(std::string_view text)
{
    std::string escaped;
    escaped.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': escaped += "&amp;"; break;
        case '<': escaped += "&lt;"; break;
        case '>': escaped += "&gt;"; break;
        case '"': escaped += "&quot;"; break;
        case '\'': escaped += "&#39;"; break;
        default: escaped += c;
        }
    }
    return escaped;
}

bool IsWebLink(std::string_view link)
{
    const std::string trimmed = util::Trim(link);
    return util::StartsWithNoCase(trimmed, "http://") || util::StartsWithNoCase(trimmed, "https://");
}

std::string FeedItemSubject(const std::string& feedDescription, const CFeedItem& item)
{
    return OneLine("RSS : " + feedDescription + ": " + item.title + "  " + item.subject);
}

std::string FeedItemHtml(const CFeedItem& item)
{
    std::string html;
    if (!item.description.empty())
        html += "<BR> Article Description:<BR><BR> " + HtmlEscape(item.description) + " <BR>";
    if (!item.link.empty() && IsWebLink(item.link)) {
        const std::string link = HtmlEscape(util::Trim(item.link));
        html += "<BR> Complete Article Link: <A href=\"" + link + "\">" + link + "</A><BR>";
    }
    if (!item.author.empty())
        html += "<BR>Article Author: " + HtmlEscape(item.author) + " <BR>";
    if (!item.pubdate.empty())
        html += "<BR> Article Date: " + HtmlEscape(item.pubdate) + " <BR>";
    return html;
}

CSMTPMessage ComposeFeedItemMail(const std::string& feedDescription, const CFeedItem& item,
                                 const std::string& postmaster, const CSMTPAddress& destination,
                                 const platform::IClock& clock)
{
    CSMTPMessage message(clock);
    message.m_RootPart.m_sCharset = "utf-8";
    message.MakeMultipartMixed();
    message.m_From = CSMTPAddress("RssReader", postmaster);
    message.AddRecipient(destination);
    message.m_sSubject = FeedItemSubject(feedDescription, item);

    CSMTPBodyPart html;
    html.m_sCharset = "utf-8";
    html.SetText(FeedItemHtml(item));
    html.m_sContentType = "text/html";
    CSMTPBodyPart related;
    related.m_sContentType = "multipart/related";
    related.AddChildBodyPart(html);
    message.m_RootPart.AddChildBodyPart(related);
    return message;
}

}  // namespace kvRSSFramework
