// The table of secret shapes: a secret known by its value (KnownSecrets::AddInEveryShape) is
// masked in each shape a writer, a server, a web page or an old configuration file gives it:
// XML and HTML references of every kind and mix, an IMAP quoted string, %XX in either case and
// form encoding, Windows-1252 bytes, Base64 of it and of the credentials that carry it, the old
// scrambled form, and a link's value as a web framework decodes it and writes it back.
#include "util/SecretShapes.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "testsupport/ParamLabel.h"
#include "util/CUtility.h"
#include "util/KnownSecrets.h"

namespace {

// Every character an escape is made for, and one that is not ASCII.
const std::string kValue = "k&y\"<1>'+ \xC3\xA9";
const std::string kWindows1252 = "k&y\"<1>'+ \xE9";
const std::string kUser = "anna";
const std::string kNul(1, '\0');
// A query value as a framework reads it: '+' is a blank, then %XX decoded.
const std::string kToken = "PLUS+sign+tok";
const std::string kSlashToken = "a+b%2Fc";

std::string Base64(const std::string& bytes) { return CUtility::EncodeBase64Text(bytes); }

std::string Unpadded(const std::string& base64) { return base64.substr(0, base64.find('=')); }

struct ShapeCase {
    const char* label;
    std::string text;
    std::string masked;
    std::string value = kValue;
    std::optional<std::string> user = kUser;
    bool cutOff = false;
};

class SecretShape : public testing::TestWithParam<ShapeCase> {};

TEST_P(SecretShape, IsMasked)
{
    const ShapeCase& c = GetParam();
    util::KnownSecrets secrets;
    if (c.user)
        secrets.AddInEveryShape(c.value, *c.user);
    else
        secrets.AddInEveryShape(c.value);
    EXPECT_EQ(c.cutOff ? secrets.MaskCutOff(c.text) : secrets.Mask(c.text), c.masked);
}

const ShapeCase kShapes[] = {
    {"AsItIs", "PASS " + kValue, "PASS ***"},
    {"XmlNamedReferences", "<pwd>k&amp;y&quot;&lt;1&gt;&apos;+ \xC3\xA9</pwd>", "<pwd>***</pwd>"},
    {"XmlElementTextQuoteLeftAsItIs", "<pwd>k&amp;y\"&lt;1&gt;'+ \xC3\xA9</pwd>", "<pwd>***</pwd>"},
    {"DecimalReferencesOfEveryCharacter", "v=\"&#107;&#38;y&#34;&#60;1&#62;&#39;&#43;&#32;&#233;\"", "v=\"***\""},
    {"HexReferencesInEitherCase", "v=\"k&#x26;y&#X22;&#x3c;1&#x3E;&#x27;&#x2b; &#xE9;\"", "v=\"***\""},
    // PHP writes an apostrophe "&#039;"; Go "&#34;" and "&#39;" beside "&amp;".
    {"DecimalWithLeadingZero", "k&amp;y&quot;&lt;1&gt;&#039;+ \xC3\xA9", "***"},
    {"NamedAndDecimalMixed", "k&amp;y&#34;&lt;1&gt;&#39;&#43; \xC3\xA9", "***"},
    {"HtmlNameOfPlus", "k&amp;y&quot;&lt;1&gt;&apos;&plus; \xC3\xA9.", "***."},
    {"ImapQuotedString", "a001 NO \"k&y\\\"<1>'+ \xC3\xA9\" refused", "a001 NO \"***\" refused"},
    {"PercentEncodedUpperCase", "?pwd=k%26y%22%3C1%3E%27%2B%20%C3%A9&a=1", "?pwd=***&a=1"},
    {"PercentEncodedLowerCase", "?pwd=k%26y%22%3c1%3e%27%2b%20%c3%a9&a=1", "?pwd=***&a=1"},
    {"FormEncoded", "pwd=k%26y%22%3C1%3E%27%2B+%C3%A9 sent", "pwd=*** sent"},
    {"Windows1252Bytes", "-ERR " + kWindows1252 + " refused", "-ERR *** refused"},
    {"Base64", "<Pass>" + Base64(kValue) + "</Pass>", "<Pass>***</Pass>"},
    {"Base64WithoutPadding", "got " + Unpadded(Base64(kValue)) + ".", "got ***."},
    {"Base64OfWindows1252Bytes", "got " + Base64(kWindows1252), "got ***"},
    {"AuthPlainWithoutIdentity", "C: AUTH PLAIN " + Base64(kNul + kUser + kNul + kValue), "C: AUTH PLAIN ***"},
    {"AuthPlainWithIdentity", "C: " + Unpadded(Base64(kUser + kNul + kUser + kNul + kValue)), "C: ***"},
    {"AuthLoginLines", "C: " + Base64(kUser) + "\r\nC: " + Base64(kValue) + "\r\n", "C: ***\r\nC: ***\r\n"},
    {"BasicCredentials", "Authorization: Basic " + Base64(kUser + ":" + kValue), "Authorization: Basic ***"},
    // "Secret-123" backwards, each character moved by 3.
    {"OldScrambledForm", "smtppass=\"6540whufhV\"", "smtppass=\"***\"", "Secret-123"},
    {"OldScrambledFormWrittenAsXml", "smtppass=\"&amp;\"", "smtppass=\"***\"", "#"},
    // A framework's 401 page quoting a link's token it decoded, wrote back and escaped.
    {"FormDecoded", "Token=PLUS sign tok", "Token=***", kToken, std::nullopt},
    {"FormDecodedPercentEncodedAgain", "Token=PLUS%20sign%20tok", "Token=***", kToken, std::nullopt},
    {"FormDecodedPercentEncodedInLowerCase", "a%20b%2fc and a%20b%2Fc", "*** and ***", kSlashToken, std::nullopt},
    {"HtmlEscapedDecimal", "Token=PLUS&#43;sign&#43;tok", "Token=***", kToken, std::nullopt},
    {"HtmlEscapedHex", "Token=PLUS&#x2B;sign&#x2b;tok", "Token=***", kToken, std::nullopt},
    {"HtmlEscapedNamed", "Token=PLUS&plus;sign&plus;tok", "Token=***", kToken, std::nullopt},
    {"HtmlEscapedQuote", "&quot;a&plus;b&#x25;2Fc&quot;", "&quot;***&quot;", kSlashToken, std::nullopt},
    {"PercentDecoded", "bad token Tk+9", "bad token ***", "Tk%2B9", std::nullopt},
    // The form-decoded "+" is a blank: it is no shape, or every blank would go.
    {"DecodedToOnlyABlankIsNoShape", "a b + c", "a b *** c", "+", std::nullopt},
    // The word rule holds for every shape: glued to a word, it is a piece of that word.
    {"EscapedShapeGluedToAWordStays", "xPLUS%20sign%20tok PLUS%20sign%20tokx", "xPLUS%20sign%20tok PLUS%20sign%20tokx",
     kToken, std::nullopt},
    {"CutOffInsideAReference", "-ERR k&amp;y&qu", "-ERR ***", kValue, kUser, true},
    {"CutOffInsideAPercentEscape", "a001 NO k%26y%2", "a001 NO ***", kValue, kUser, true},
};
INSTANTIATE_TEST_SUITE_P(Shapes, SecretShape, testing::ValuesIn(kShapes), testsupport::ByLabel());

// The old scrambled form reads back as the value, as the configuration readers read it, in each
// way a file may hold a character past ASCII.
TEST(SecretTexts, ScrambledFormsReadBackAsTheValue)
{
    const std::vector<std::string> forms = CUtility::ScrambledForms(kValue);
    ASSERT_EQ(forms.size(), 2u);
    for (const std::string& form : forms)
        EXPECT_EQ(CUtility::UnscrambleText(form), kValue);
    // 0xFF moved by 3 wraps round to 0x02: no character past ASCII is left.
    EXPECT_EQ(CUtility::ScrambledForms("\xC3\xBF"), std::vector<std::string>{std::string(1, '\x02')});
    EXPECT_TRUE(CUtility::ScrambledForms("\xE5\xAF\x86").empty()) << "no Windows-1252 byte";
}

}  // namespace
