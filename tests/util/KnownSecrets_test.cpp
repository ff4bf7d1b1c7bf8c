// Masking of known secrets in the shapes servers quote them back in: beside typographic quotes
// and ellipses (UTF-8 and Latin-1 single bytes), across the lines of a reply, and at the end of
// a reply cut off in the middle of one; where a secret is a piece of a longer word, which
// stays as it is; and secrets that hold non-ASCII bytes themselves.
#include "util/KnownSecrets.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testsupport/ParamLabel.h"

namespace {

const std::string kPassword = "Zq7Secret";
// A CRAM-MD5 answer's digest, as an SMTP session knows it beside the password.
const std::string kDigest = "b913a602c7eda7a495b4e6e7334d3890";

struct ShapeCase {
    const char* label;
    std::string text;
    std::string masked;
    std::vector<std::string> secrets = {kPassword, kDigest};
    bool cutOff = false;  // the text is a reply the server cut off (MaskCutOff)
};

class KnownSecretsShape : public testing::TestWithParam<ShapeCase> {};

TEST_P(KnownSecretsShape, IsMaskedWhereItStandsAsAValueOfItsOwn)
{
    const ShapeCase& c = GetParam();
    util::KnownSecrets secrets;
    for (const std::string& secret : c.secrets)
        secrets.Add(secret);
    EXPECT_EQ(c.cutOff ? secrets.MaskCutOff(c.text) : secrets.Mask(c.text), c.masked);
}

// Fault guarded: every byte of 0x80 or above counted as a letter, so a password quoted in
// typographic marks was glued to them and shown in the clear.
const ShapeCase kShapes[] = {
    {"Utf8GermanQuotes", "-ERR Passwort \xE2\x80\x9E" + kPassword + "\xE2\x80\x9C falsch",
     "-ERR Passwort \xE2\x80\x9E***\xE2\x80\x9C falsch"},
    {"Utf8EnglishQuotes", "535 5.7.8 \xE2\x80\x9C" + kPassword + "\xE2\x80\x9D rejected",
     "535 5.7.8 \xE2\x80\x9C***\xE2\x80\x9D rejected"},
    {"Utf8Guillemets", "a001 NO mot de passe \xC2\xAB" + kPassword + "\xC2\xBB refus\xC3\xA9",
     "a001 NO mot de passe \xC2\xAB***\xC2\xBB refus\xC3\xA9"},
    {"Utf8GuillemetsWithNoBreakSpaces", "a001 NO \xC2\xAB\xC2\xA0" + kPassword + "\xC2\xA0\xC2\xBB",
     "a001 NO \xC2\xAB\xC2\xA0***\xC2\xA0\xC2\xBB"},
    {"Utf8TrailingEllipsis", "-ERR password " + kPassword + "\xE2\x80\xA6", "-ERR password ***\xE2\x80\xA6"},
    {"Latin1GermanQuotes", "-ERR Passwort \x84" + kPassword + "\x93 falsch", "-ERR Passwort \x84***\x93 falsch"},
    {"Latin1Guillemets", "a001 NO \xAB" + kPassword + "\xBB", "a001 NO \xAB***\xBB"},
    {"Latin1TrailingEllipsis", "535 " + kPassword + "\x85", "535 ***\x85"},
    {"AccentedLetterBesideItSeparates", "-ERR \xC3\xA9" + kPassword + "\xC3\xA9", "-ERR \xC3\xA9***\xC3\xA9"},
    {"CramMd5DigestInQuotes", "535 \xE2\x80\x9E" "anna " + kDigest + "\xE2\x80\x9C", "535 \xE2\x80\x9E" "anna ***\xE2\x80\x9C"},
    // Pins that each line of a reply is masked on its own (CR and LF separate). A fault that
    // joined the lines of a reply before masking is guarded end to end by CSMTPConnection_test
    // SecretsQuotedInForeignShapesShowNowhere and the batch row
    // SmtpServerQuotesThePasswordAcrossTheLinesOfAReply.
    {"EachLineOfAMultiLineReply", "250-password " + kPassword + "\r\n554 rejected\r\n", "250-password ***\r\n554 rejected\r\n"},
    // The word rule: glued to ASCII letters or digits a secret is a piece of a word.
    {"GluedToAsciiLettersStays", "x" + kPassword + " " + kPassword + "7", "x" + kPassword + " " + kPassword + "7"},
    {"OneLetterInTypographicQuotes", "\xE2\x80\x9Ep\xE2\x80\x9C is no packet", "\xE2\x80\x9E***\xE2\x80\x9C is no packet",
     {"p"}},
    // Secrets that hold non-ASCII bytes themselves. Their ASCII ends follow the word rule; a
    // non-ASCII end separates, so "пароль" is masked inside "парольный" too (current behaviour).
    {"NonAsciiSecretInTypographicQuotes", "-ERR \xE2\x80\x9E" "Gr\xC3\xBC\xC3\x9F" "e1\xE2\x80\x9C falsch",
     "-ERR \xE2\x80\x9E***\xE2\x80\x9C falsch", {"Gr\xC3\xBC\xC3\x9F" "e1"}},
    {"NonAsciiSecretGluedToAsciiLetterStays", "-ERR xGr\xC3\xBC\xC3\x9F" "e1 falsch",
     "-ERR xGr\xC3\xBC\xC3\x9F" "e1 falsch", {"Gr\xC3\xBC\xC3\x9F" "e1"}},
    {"CyrillicSecretAlone", "-ERR \xD0\xBF\xD0\xB0\xD1\x80\xD0\xBE\xD0\xBB\xD1\x8C", "-ERR ***",
     {"\xD0\xBF\xD0\xB0\xD1\x80\xD0\xBE\xD0\xBB\xD1\x8C"}},
    {"CyrillicSecretInsideALongerWordIsMasked",
     "-ERR \xD0\xBF\xD0\xB0\xD1\x80\xD0\xBE\xD0\xBB\xD1\x8C\xD0\xBD\xD1\x8B\xD0\xB9",
     "-ERR ***\xD0\xBD\xD1\x8B\xD0\xB9", {"\xD0\xBF\xD0\xB0\xD1\x80\xD0\xBE\xD0\xBB\xD1\x8C"}},
    // Fault guarded: the shorter secret at the cut reply's end was masked, the rest of the
    // longer one shown ("***-long-ta").
    {"CutInsideTheLongerOfTwoSecrets", "535 refused: hunter2-long-ta", "535 refused: ***",
     {"hunter2", "hunter2-long-tail"}, true},
    {"CutInsideTypographicQuotes", "a001 NO \xE2\x80\x9E" + kPassword.substr(0, 5), "a001 NO \xE2\x80\x9E***", {kPassword},
     true},
    {"CutWholeSecretBeforeTheCut", "-ERR " + kPassword + " is " + kPassword.substr(0, 3), "-ERR *** is ***", {kPassword},
     true},
    {"CutStartGluedToAWordStays", "-ERR x" + kPassword.substr(0, 5), "-ERR x" + kPassword.substr(0, 5), {kPassword},
     true},
};
INSTANTIATE_TEST_SUITE_P(Shapes, KnownSecretsShape, testing::ValuesIn(kShapes), testsupport::ByLabel());

}  // namespace
