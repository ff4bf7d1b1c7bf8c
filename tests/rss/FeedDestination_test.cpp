// Which address a feed's Destination names once its comments are removed, and which
// Destinations name none: a list, no address of the form local-part@domain, or a text no RCPT
// TO may carry.
#include "rss/FeedDestination.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using kvRSSFramework::ReadDestination;

// Fault guarded: a Destination with a display name was compared whole with the accounts'
// addresses, so it never found its account.
TEST(ReadDestination, TakesTheAddressOutOfItsDisplayNameQuotesAndBrackets)
{
    const struct {
        const char* label;
        std::string destination;
        std::string address;
        std::string name;
    } cases[] = {
        {"Bare", "news@corp.example", "news@corp.example", ""},
        {"WhiteSpaceAround", " \tnews@corp.example  ", "news@corp.example", ""},
        {"InBrackets", "<news@corp.example>", "news@corp.example", ""},
        {"WithDisplayName", "News <news@corp.example>", "news@corp.example", "News"},
        {"BlanksInsideBrackets", "News < news@corp.example >", "news@corp.example", "News"},
        {"QuotedNameWithComma", "\"Doe, John\" <john@corp.example>", "john@corp.example", "Doe, John"},
        {"QuotedNameWithBracket", "\"a <b>\" <x@corp.example>", "x@corp.example", "a <b>"},
        {"QuotedNameWithEscapedQuote", "\"The \\\"Daily\\\"\" <d@corp.example>", "d@corp.example", "The \"Daily\""},
        {"Comment", "news@corp.example (News)", "news@corp.example", "News"},
        // Fault guarded: a comment before the address went into RCPT TO:<(News)reader@...>.
        {"CommentBefore", "(News)reader@corp.example", "reader@corp.example", "News"},
        {"NestedComment", "news@corp.example (News (daily) \\) )", "news@corp.example", "News (daily) )"},
        {"CommentsAroundTheAt", "news(a)@(b)corp.example", "news@corp.example", "a b"},
        {"CommentInTheBrackets", "News <(c)news@corp.example>", "news@corp.example", "News"},
        {"CommentBesideTheName", "News (daily) <news@corp.example>", "news@corp.example", "News"},
        {"CommentAfterTheBrackets", "<news@corp.example> (News)", "news@corp.example", "News"},
        {"ParenthesisInAQuotedName", "\"Doe (J)\" <j@corp.example>", "j@corp.example", "Doe (J)"},
        {"QuoteInAComment", "j@corp.example (say \"hi)", "j@corp.example", "say \"hi"},
    };
    for (const auto& c : cases) {
        const auto read = ReadDestination(c.destination);
        ASSERT_TRUE(read.Ok()) << c.label << ": " << read.Error().text;
        EXPECT_EQ(read.Value().m_sEmailAddress, c.address) << c.label;
        EXPECT_EQ(read.Value().m_sFriendlyName, c.name) << c.label;
    }
}

// Fault guarded: an empty Destination sent the items to RCPT TO:<>, where a server that took
// them recorded them as mailed to nobody.
TEST(ReadDestination, RefusesNoAddressAListOrAnUnsafeCharacter)
{
    const struct {
        const char* label;
        std::string destination;
        std::string why;
    } cases[] = {
        {"Empty", "", "gives no mail address"},
        {"Blank", "   ", "gives no mail address"},
        {"EmptyBrackets", "News <>", "gives no mail address"},
        {"NameWithoutAddress", "News < >", "gives no mail address"},
        {"CommaList", "a@corp.example, b@corp.example", "names more than one address"},
        {"SemicolonList", "a@corp.example;b@corp.example", "names more than one address"},
        {"UnquotedCommaInName", "Doe, John <john@corp.example>", "names more than one address"},
        {"TwoBracketedAddresses", "A <a@corp.example>, B <b@corp.example>", "names more than one address"},
        {"BlankInAddress", "john doe@corp.example", "has a blank in its address"},
        {"UnclosedBracket", "News <news@corp.example", "has a '<' without its '>'"},
        {"LineBreakBeforeACommand", "news@corp.example\r\nRCPT TO:<x@y>", "holds a line break"},
        {"LineFeedInTheAddress", "news@corp\n.example", "holds a line break"},
        {"BracketInsideTheBrackets", "<a<b@corp.example>", "holds a character no mail address can hold"},
        // Fault guarded: a list with comments was read as its first address, and the second
        // reader got nothing.
        {"ListWithComments", "a@corp.example (A), b@corp.example (B)", "names more than one address"},
        {"OpenParenthesis", "(", "gives no mail address"},
        {"CommentOnly", "(news@corp.example)", "gives no mail address"},
        {"LocalPartOnly", "postmaster", "gives no mail address of the form local-part@domain"},
        {"NoLocalPart", "@corp.example", "gives no mail address of the form local-part@domain"},
        {"NoDomain", "News <news@>", "gives no mail address of the form local-part@domain"},
        {"TwoAts", "a@b@corp.example", "gives no mail address of the form local-part@domain"},
    };
    for (const auto& c : cases) {
        const auto read = ReadDestination(c.destination);
        ASSERT_FALSE(read.Ok()) << c.label << ": " << read.Value().m_sEmailAddress;
        EXPECT_EQ(read.Error().text.rfind(c.why, 0), 0u) << c.label << ": " << read.Error().text;
    }
}

}  // namespace
