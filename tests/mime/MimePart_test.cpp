/*
 * Tests how _MimePart parses a mail text into a tree of parts. Bodies and delimiters are kept as
 * offsets into the text, which stays unchanged. The tests also cover the header line reader, the
 * depth and size limits reported through MimeParseLimits, and the header parameter helpers. Shape
 * writes a tree as media types, with children in brackets, so each tree case compares one string.
 */
#include "mime/MimePart.h"

#include <gtest/gtest.h>

#include "testsupport/ParamLabel.h"

#include <string>

#include "mime/MimeHeaderValue.h"

using kvSpamScanFramework::_MimePart;

namespace {

// The tree as text: media types, children in brackets.
std::string Shape(const _MimePart& part)
{
    // A part without Content-Type shows as "-".
    const auto* contentType = part.FindHeader(kvSpamScanFramework::HeaderContentType);
    std::string shape = contentType ? kvSpamScanFramework::MediaTypeOf(contentType->value) : "-";
    if (part.m_children.empty())
        return shape;
    shape += "[";
    for (size_t i = 0; i < part.m_children.size(); ++i)
        shape += (i ? "," : "") + Shape(*part.m_children[i]);
    return shape + "]";
}

std::string Body(const std::string& text, const _MimePart& part)
{
    // m_body and m_bodyEnd are offsets into the parsed text, with the end exclusive.
    return text.substr(part.m_body, part.m_bodyEnd - part.m_body);
}

std::string Crlf(std::string text)
{
    // Puts a CR before every LF without checking for one already there; it is applied only to
    // LF-only text such as kNested.
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

struct TreeCase {
    const char* label;
    std::string text;
    std::string shape;
};

// The outer boundary is quoted and the inner one isn't, and the preamble and epilogue lie outside
// every part.
const std::string kNested =
    "From: a@example.com\n"
    "Content-Type: multipart/mixed; boundary=\"outer\"\n"
    "\n"
    "preamble\n"
    "--outer\n"
    "Content-Type: multipart/alternative; boundary=inner\n"
    "\n"
    "--inner\n"
    "Content-Type: text/plain\n"
    "\n"
    "plain\n"
    "--inner\n"
    "Content-Type: text/html\n"
    "\n"
    "<p>html</p>\n"
    "--inner--\n"
    "--outer\n"
    "Content-Type: application/pdf; name=a.pdf\n"
    "\n"
    "JVBERi0=\n"
    "--outer--\n"
    "epilogue\n";

class MimeTreeTest : public ::testing::TestWithParam<TreeCase> {};

TEST_P(MimeTreeTest, ParsesTheExpectedTree)
{
    const TreeCase& c = GetParam();
    _MimePart root;
    root.Parse(c.text);
    EXPECT_EQ(Shape(root), c.shape);
}

// A missing closing delimiter ends the last part at the end of the text. "--bx" is no delimiter
// for boundary b. A multipart without a boundary, and a boundary on a text type, give no children.
// Text without a blank line still gives no Content-Type.
INSTANTIATE_TEST_SUITE_P(
    Mails, MimeTreeTest,
    ::testing::Values(
        TreeCase{"SinglePart", "Subject: x\r\nContent-Type: text/plain\r\n\r\nbody\r\n", "text/plain"},
        TreeCase{"NoHeaderAtAll", "", "-"},
        TreeCase{"NestedAlternativeInMixed", kNested,
                 "multipart/mixed[multipart/alternative[text/plain,text/html],application/pdf]"},
        TreeCase{"NestedWithCrLf", Crlf(kNested),
                 "multipart/mixed[multipart/alternative[text/plain,text/html],application/pdf]"},
        // Related part second, after a plain text part: its inner parts are found as well.
        TreeCase{"NestedMultipartAsSecondPart",
                 "Content-Type: multipart/mixed; boundary=o\n\n--o\nContent-Type: text/plain\n\nhi\n"
                 "--o\nContent-Type: multipart/related; boundary=r\n\n--r\nContent-Type: text/html\n\nh\n"
                 "--r\nContent-Type: image/png\n\niVBO\n--r--\n--o--\n",
                 "multipart/mixed[text/plain,multipart/related[text/html,image/png]]"},
        TreeCase{"MissingEndBoundary",
                 "Content-Type: multipart/mixed; boundary=b\n\n--b\nContent-Type: text/plain\n\nx\n"
                 "--b\nContent-Type: image/gif\n\nR0lG\n",
                 "multipart/mixed[text/plain,image/gif]"},
        // The inner closing line is missing; the outer delimiter ends the inner multipart.
        TreeCase{"MissingInnerEndBoundary",
                 "Content-Type: multipart/mixed; boundary=o\n\n--o\nContent-Type: multipart/alternative; "
                 "boundary=i\n\n--i\nContent-Type: text/plain\n\nx\n--o\nContent-Type: image/gif\n\nR0\n--o--\n",
                 "multipart/mixed[multipart/alternative[text/plain],image/gif]"},
        TreeCase{"BoundaryPrefixIsNoDelimiter",
                 "Content-Type: multipart/mixed; boundary=b\n\n--b\nContent-Type: text/plain\n\n--bx\n--b--\n",
                 "multipart/mixed[text/plain]"},
        TreeCase{"MultipartWithoutBoundary", "Content-Type: multipart/mixed\n\n--b\nx\n", "multipart/mixed"},
        TreeCase{"BoundaryInTextTypeIsIgnored",
                 "Content-Type: text/plain; boundary=b\n\n--b\nContent-Type: image/gif\n\nx\n", "text/plain"},
        TreeCase{"HeaderOnly", "Subject: only a header", "-"}),
    testsupport::ByLabel());

// The CRLF before the next delimiter stays in the body, m_delimiter points at the line that opened
// the part, and m_pRoot of a nested part points to the root.
TEST(MimePartTest, BodiesEndBeforeTheNextDelimiterAndTheTextStaysIntact)
{
    const std::string text = Crlf(kNested);
    const std::string copy = text;
    _MimePart root;
    root.Parse(text);
    ASSERT_EQ(root.m_children.size(), 2u);
    const _MimePart& pdf = *root.m_children[1];
    EXPECT_EQ(Body(text, pdf), "JVBERi0=\r\n");
    EXPECT_EQ(text.substr(pdf.m_delimiter, 9), "--outer\r\n");
    EXPECT_EQ(Body(text, *root.m_children[0]->m_children[0]), "plain\r\n");
    EXPECT_EQ(root.m_children[0]->m_pRoot, &root);
    EXPECT_EQ(root.m_boundary, "outer");
    EXPECT_EQ(text, copy);
}

struct HeaderCase {
    const char* label;
    std::string text;
    std::string name;
    std::string value;
    uint16_t type;
};

class HeaderLineTest : public ::testing::TestWithParam<HeaderCase> {};

// Names keep their case. Blanks and tabs around names and values are trimmed. A fold drops its
// line break, with a tab turning into a blank: "\r\n\tsecond" gives " second". Lines without a
// colon are skipped, 8-bit bytes and encoded words stay raw, names are cut to 254 bytes and values
// to 16383.
TEST_P(HeaderLineTest, ReadsTheFirstHeaderLine)
{
    const HeaderCase& c = GetParam();
    _MimePart root;
    root.Parse(c.text);
    ASSERT_FALSE(root.m_headerLines.empty());
    EXPECT_EQ(root.m_headerLines[0].name, c.name);
    EXPECT_EQ(root.m_headerLines[0].value, c.value);
    EXPECT_EQ(root.m_headerLines[0].type, c.type);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, HeaderLineTest,
    ::testing::Values(
        HeaderCase{"UpperCaseName", "SUBJECT: Hello\r\n\r\n", "SUBJECT", "Hello", 0x40},
        HeaderCase{"BlanksAndTabsTrimmed", " \tTo \t:  b@example.com\t \r\n\r\n", "To", "b@example.com", 0x2},
        HeaderCase{"FoldedWithTab", "Subject: first\r\n\tsecond\r\nTo: x\r\n\r\n", "Subject", "first second", 0x40},
        HeaderCase{"FoldedLfOnly", "Subject: first\n  second\n\n", "Subject", "first  second", 0x40},
        HeaderCase{"LineWithoutColonIgnored", "no colon here\r\nX-Mailer: m\r\n\r\n", "X-Mailer", "m", 0x1},
        HeaderCase{"EightBitValueKept", "Subject: Gr\xfc\xdf" "e\r\n\r\n", "Subject", "Gr\xfc\xdf" "e", 0x40},
        HeaderCase{"EncodedWordKeptRaw", "Subject: =?utf-8?Q?a=C3=A4?=\r\n\r\n", "Subject", "=?utf-8?Q?a=C3=A4?=",
                   0x40},
        HeaderCase{"OverLongName", std::string(300, 'N') + ": v\r\n\r\n", std::string(254, 'N'), "v", 0x1},
        HeaderCase{"OverLongValue", "X-Long:" + std::string(20000, 'v') + "\r\n\r\n", "X-Long",
                   std::string(16383, 'v'), 0x1},
        HeaderCase{"ProductHeader", "x-telmora-rcpt: a@b.de\r\n\r\n", "x-telmora-rcpt", "a@b.de", 0x25}),
    testsupport::ByLabel());

TEST(MimePartTest, DeepNestingStopsAtTheLimitWithoutFailing)
{
    // One hundred multiparts, each opening the next as its only part.
    std::string text;
    for (int i = 0; i < 100; ++i)
        text += "Content-Type: multipart/mixed; boundary=b" + std::to_string(i) + "\n\n--b" + std::to_string(i) + "\n";
    _MimePart root;
    root.Parse(text);
    size_t depth = 0;
    // Counts steps down the first children until a part has none.
    for (const _MimePart* p = &root; !p->m_children.empty(); p = p->m_children[0].get())
        ++depth;
    EXPECT_EQ(depth, _MimePart::kMaxDepth);
    kvSpamScanFramework::MimeParseLimits limits;
    // Parsing again with limits reports the depth as the first limit passed.
    root.Parse(text, limits);
    EXPECT_EQ(limits.pastLimit, "more than 32 nested multipart levels");
}

struct LimitCase {
    const char* label;
    std::string text;
    std::string pastLimit;
};

class ParseLimitTest : public ::testing::TestWithParam<LimitCase> {};

std::string ManyParts(int count)
{
    // Each of the count parts has an empty header and the body "part", followed by one closing
    // delimiter.
    std::string text = "Content-Type: multipart/mixed; boundary=b\r\n\r\n";
    for (int i = 0; i < count; ++i)
        text += "--b\r\n\r\npart\r\n";
    return text + "--b--\r\n";
}

// The parse names the first limit a mail goes past, so a reader that must see every part knows
// it cannot; a long value of any other header is no such limit.
TEST_P(ParseLimitTest, NamesTheLimitTheMailIsPast)
{
    _MimePart root;
    kvSpamScanFramework::MimeParseLimits limits;
    root.Parse(GetParam().text, limits);
    EXPECT_EQ(limits.pastLimit, GetParam().pastLimit);
}

// 9999 parts pass and 10000 already report the part limit. The Content-Type and
// content-disposition values are measured across folds and named as written, while a long Subject
// is no limit.
INSTANTIATE_TEST_SUITE_P(
    Mails, ParseLimitTest,
    ::testing::Values(
        LimitCase{"WithinEveryLimit", ManyParts(9999), ""},
        LimitCase{"TenThousandAndOneParts", ManyParts(10000), "more than 10000 parts"},
        LimitCase{"ContentTypeCut", "Content-Type: text/plain; x=\"" + std::string(16400, 'x') + "\"\r\n\r\nbody",
                  "a Content-Type value longer than 16383 bytes"},
        LimitCase{"FoldedDispositionCut",
                  "content-disposition: attachment;\r\n x=\"" + std::string(16400, 'x') + "\";\r\n filename=a.exe\r\n\r\n",
                  "a content-disposition value longer than 16383 bytes"},
        LimitCase{"LongSubjectIsNoLimit", "Subject: " + std::string(20000, 's') + "\r\n\r\nbody", ""}),
    testsupport::ByLabel());

TEST(MimeHeaderValueTest, ReadsParameters)
{
    using kvSpamScanFramework::HeaderParameter;
    // Names match ignoring case. A quoted value keeps ';' and blanks, and a backslash escapes a
    // quote. An unterminated quote runs to the end. "filename" doesn't match "name", and an
    // unquoted value stops at its first blank, giving "a".
    EXPECT_EQ(HeaderParameter("multipart/mixed; boundary=\"a;b \\\"c\"", "BOUNDARY"), "a;b \"c");
    EXPECT_EQ(HeaderParameter("multipart/mixed;\tcharset=x; boundary=abc ; x=y", "boundary"), "abc");
    EXPECT_EQ(HeaderParameter("text/plain; name=\"unterminated", "name"), "unterminated");
    EXPECT_EQ(HeaderParameter("text/plain; filename=a.pdf", "name"), "");
    EXPECT_EQ(HeaderParameter("text/plain; name = a b.pdf; x=y", "NAME"), "a");

    // Every parameter, an unquoted value up to the next ';'.
    const auto parameters = kvSpamScanFramework::HeaderParameters("a/b; x=1; name = a b.pdf ;noequals; q=\"c;d\"");
    ASSERT_EQ(parameters.size(), 3u);
    EXPECT_EQ(parameters[1].name, "name");
    EXPECT_EQ(parameters[1].value, "a b.pdf");
    EXPECT_FALSE(parameters[1].quoted);
    EXPECT_EQ(parameters[2].value, "c;d");
    EXPECT_TRUE(parameters[2].quoted);
    EXPECT_EQ(kvSpamScanFramework::MediaTypeOf(" Multipart/Mixed ; boundary=x"), "multipart/mixed");
}

}  // namespace
