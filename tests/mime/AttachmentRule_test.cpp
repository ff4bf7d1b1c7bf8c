/*
 * Calls JudgeLeaf on single MIME parts parsed from header blocks, with type lists in which only
 * pdf is good and only exe is bad. Each part is judged once with ScanAllExceptGoods off and once
 * with it on. The off pass also checks the decoded names the verdict gathered, the type TypeOfName
 * gives each, and the stored file name. Further tests judge a mail that is a single part and the
 * payload place of a multipart/encrypted. They also cover type lists that cannot be used, where
 * the rule must hold the part instead of deciding.
 */
#include "mime/AttachmentRule.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testsupport/ParamLabel.h"
#include "util/CUtility.h"

using kvSpamScanFramework::_MimePart;
using kvSpamScanFramework::ExtractionSettings;
using kvSpamScanFramework::PartPlace;
using kvSpamScanFramework::PartVerdict;
using kvSpamScanFramework::RuleDecision;

namespace {

// The lists of the table: <GOOD TYPE="pdf"/><BAD TYPE="exe"/>, read with ScanAllExceptGoods
// off or on.
ExtractionSettings Lists(bool scanAllExceptGoods)
{
    // The lists match exact strings, so these tests rely on types reaching them in lower case;
    // TypeOfName turns a name "EXE" into "exe".
    ExtractionSettings settings;
    settings.isGoodType = [](std::string_view type) { return type == "pdf"; };
    settings.isBadType = [](std::string_view type) { return type == "exe"; };
    settings.scanAllExceptGoods = scanAllExceptGoods;
    return settings;
}

// Maps each decision to the short word the case table uses. The final return is reached only for a
// value outside the four enumerators.
std::string Shown(RuleDecision decision)
{
    switch (decision) {
    case RuleDecision::NotJudged:
        return "-";
    case RuleDecision::Allowed:
        return "kept";
    case RuleDecision::TakenOut:
        return "out";
    case RuleDecision::Held:
        return "held";
    }
    return "?";
}

// Puts "|" only between entries, so an empty list gives "" and a single name gives itself, the
// form PartCase writes its names and types in.
std::string Joined(const std::vector<std::string>& texts)
{
    std::string joined;
    for (const std::string& text : texts)
        joined += (joined.empty() ? "" : "|") + text;
    return joined;
}

struct PartCase {
    const char* label;
    std::string header;  // the part's header block, each line ended by CR LF
    std::string names;   // the decoded names in order, joined by '|'
    std::string types;   // their types
    std::string stored;  // the stored name
    std::string off;     // verdict with ScanAllExceptGoods off: "-", "kept", "out"
    std::string on;      // and on
};

class PartRule : public ::testing::TestWithParam<PartCase> {};

// Builds an RFC 2047 encoded word in B encoding with charset utf-8. This lets a name carry bytes,
// such as a NUL, that a quoted value could not.
std::string Base64Word(const std::string& bytes)
{
    return "=?utf-8?B?" + CUtility::Base64Encode(bytes, 0).bytes + "?=";
}

}  // namespace

// A part of a multipart mail as its header block gives it: every name a reader may show it by,
// their types, the name its file would get, and what the rule says in both modes.
TEST_P(PartRule, NamesTypesAndVerdictOfAPartHeader)
{
    const PartCase& c = GetParam();
    _MimePart part;
    // A blank line and a short body follow the header block, so Parse sees the block ended the way
    // it is in a mail.
    part.Parse(c.header + "\r\nbody\r\n");
    std::vector<std::string> verdicts;
    // Off is judged first, so names, types and the stored name come from that pass; the on pass
    // only adds its decision.
    for (const bool scanAllExceptGoods : {false, true}) {
        const PartVerdict verdict = kvSpamScanFramework::JudgeLeaf(part, PartPlace{}, Lists(scanAllExceptGoods));
        verdicts.push_back(Shown(verdict.decision));
        if (scanAllExceptGoods)
            continue;
        std::vector<std::string> names;
        std::vector<std::string> types;
        // Types are taken by running TypeOfName on each decoded name, so the table checks what
        // every name alone would be judged as. A second extension or trailing dots do not hide the
        // last type.
        for (const auto& name : verdict.names.names) {
            names.push_back(name.decoded);
            types.push_back(kvSpamScanFramework::TypeOfName(name.decoded));
        }
        EXPECT_EQ(Joined(names), c.names);
        EXPECT_EQ(Joined(types), c.types);
        // A part the rule does not judge gives no stored name to compare, so the stored name is
        // checked only when a decision was made.
        if (verdict.decision != RuleDecision::NotJudged) {
            EXPECT_EQ(verdict.storedName, c.stored);
        }
    }
    // Both decisions are compared as one pair, so a failure shows how each mode judged the part.
    EXPECT_EQ(verdicts, (std::vector<std::string>{c.off, c.on}));
}

// Shared header lines for an octet-stream part in base64, so nothing but the given name decides
// the type.
const std::string kOctet = "Content-Type: application/octet-stream\r\nContent-Transfer-Encoding: base64\r\n";

// An RFC 2231 value without the charset and language apostrophes is taken as written. Its type
// "a%2epdf" is on neither list: kept with the mode off, taken out with it on. A bad %-escape also
// stays as written. A gap in the section numbers, a repeated section or a section past 64 leaves
// the name unusable, and the part is taken out under the name "attachment". An unquoted value with
// a blank gives two names, the whole value and its first word; the stored name turns the blank
// into "_".
INSTANTIATE_TEST_SUITE_P(
    Headers, PartRule,
    ::testing::Values(
        // RFC 2231, as most clients write a name.
        PartCase{"Rfc2231", kOctet + "Content-Disposition: attachment; filename*=UTF-8''setup.exe\r\n", "setup.exe",
                 "exe", "setup.exe", "out", "out"},
        PartCase{"Rfc2231NonAscii",
                 kOctet + "Content-Disposition: attachment; filename*=UTF-8''Rechnung_M%C3%A4rz.exe\r\n",
                 "Rechnung_M\xc3\xa4rz.exe", "exe", "Rechnung_M\xc3\xa4rz.exe", "out", "out"},
        PartCase{"Rfc2231Continued",
                 kOctet + "Content-Disposition: attachment;\r\n filename*0*=UTF-8''long_name_part_one;\r\n"
                          " filename*1*=_part_two.exe\r\n",
                 "long_name_part_one_part_two.exe", "exe", "long_name_part_one_part_two.exe", "out", "out"},
        PartCase{"Rfc2231ContinuedOutOfOrderLiteral",
                 kOctet + "Content-Disposition: attachment; filename*1=\"two.exe\"; filename*0=\"one_\"\r\n",
                 "one_two.exe", "exe", "one_two.exe", "out", "out"},
        PartCase{"Rfc2231EscapedDot", kOctet + "Content-Disposition: attachment; filename*=UTF-8''patch%2Eexe\r\n",
                 "patch.exe", "exe", "patch.exe", "out", "out"},
        PartCase{"Rfc2231Latin1", kOctet + "Content-Disposition: attachment; filename*=iso-8859-1'de'M%E4rz.pdf\r\n",
                 "M\xc3\xa4rz.pdf", "pdf", "M\xc3\xa4rz.pdf", "kept", "kept"},
        PartCase{"Rfc2231BadEscapeStays",
                 kOctet + "Content-Disposition: attachment; filename*=UTF-8''setup%ZZ%4.exe\r\n", "setup%ZZ%4.exe",
                 "exe", "setup%ZZ%4.exe", "out", "out"},
        PartCase{"Rfc2231WithoutApostrophesAsItIs", kOctet + "Content-Disposition: attachment; filename*=a%2Epdf\r\n",
                 "a%2Epdf", "a%2epdf", "a%2Epdf", "kept", "out"},
        PartCase{"Rfc2231GapTakesItOut",
                 kOctet + "Content-Disposition: attachment; filename*0=\"a\"; filename*2=\"b.pdf\"\r\n", "", "",
                 "attachment", "out", "out"},
        PartCase{"Rfc2231RepeatedSectionTakesItOut",
                 kOctet + "Content-Type: application/pdf; name=\"a.pdf\"\r\n"
                          "Content-Disposition: attachment; filename*0=\"a\"; filename*0=\"b.pdf\"\r\n",
                 "a.pdf", "pdf", "a.pdf", "out", "out"},
        PartCase{"Rfc2231MoreThan64SectionsTakeItOut",
                 kOctet + "Content-Disposition: attachment; filename*65=\"x.pdf\"\r\n", "", "", "attachment", "out",
                 "out"},
        // The Content-Type's name and the Disposition's differ: both count, the Disposition's
        // first (clients open the .exe).
        PartCase{"DispositionAndTypeDiffer",
                 "Content-Type: application/pdf; name=\"invoice.pdf\"\r\nContent-Transfer-Encoding: base64\r\n"
                 "Content-Disposition: attachment; filename=\"invoice.exe\"\r\n",
                 "invoice.exe|invoice.pdf", "exe|pdf", "invoice.exe", "out", "out"},
        PartCase{"SecondDispositionLine",
                 kOctet + "Content-Disposition: inline\r\nContent-Disposition: attachment; filename=\"setup.exe\"\r\n",
                 "setup.exe", "exe", "setup.exe", "out", "out"},
        PartCase{"TrailingDot", kOctet + "Content-Disposition: attachment; filename=\"setup.exe.\"\r\n", "setup.exe.",
                 "exe", "setup.exe.", "out", "out"},
        PartCase{"DoubleDot", kOctet + "Content-Disposition: attachment; filename=\"setup..exe\"\r\n", "setup..exe",
                 "exe", "setup_exe", "out", "out"},
        PartCase{"TrailingDots", kOctet + "Content-Disposition: attachment; filename=\"setup.exe..\"\r\n",
                 "setup.exe..", "exe", "setup.exe_", "out", "out"},
        PartCase{"TrailingSlashAndPath",
                 kOctet + "Content-Disposition: attachment; filename=\"C:\\\\temp\\\\setup.exe/\"\r\n",
                 "C:\\temp\\setup.exe/", "exe", "attachment", "out", "out"},
        PartCase{"LastDotCounts", kOctet + "Content-Disposition: attachment; filename=\"setup.tar.exe\"\r\n",
                 "setup.tar.exe", "exe", "setup.tar.exe", "out", "out"},
        PartCase{"NameWithoutADotIsItsOwnType", kOctet + "Content-Disposition: attachment; filename=\"EXE\"\r\n",
                 "EXE", "exe", "EXE", "out", "out"},
        PartCase{"UnquotedWithSize", kOctet + "Content-Disposition: attachment; filename=setup.exe; size=12345\r\n",
                 "setup.exe", "exe", "setup.exe", "out", "out"},
        PartCase{"UnquotedNameWithSize",
                 "Content-Type: application/octet-stream; name=data.bin; size=10\r\n"
                 "Content-Transfer-Encoding: base64\r\n",
                 "data.bin", "bin", "data.bin", "kept", "out"},
        PartCase{"OutlookSizeAndDates",
                 kOctet + "Content-Disposition: attachment; filename=\"setup.exe\"; size=12345;\r\n"
                          "\tcreation-date=\"Mon, 01 Jan 2024 10:00:00 GMT\";\r\n"
                          "\tmodification-date=\"Mon, 01 Jan 2024 10:00:00 GMT\"\r\n",
                 "setup.exe", "exe", "setup.exe", "out", "out"},
        PartCase{"UnquotedWithABlankGivesTwoNames",
                 kOctet + "Content-Disposition: attachment; filename=report.pdf setup.exe\r\n",
                 "report.pdf setup.exe|report.pdf", "exe|pdf", "report.pdf_setup.exe", "out", "out"},
        PartCase{"EncodedWordInsideTheValue", kOctet + "Content-Type: application/x-y; name=\"setup=?utf-8?Q?=2Eexe?=\"\r\n",
                 "setup.exe", "exe", "setup.exe", "out", "out"},
        PartCase{"MixedCaseNameAndBlanksAroundEquals",
                 kOctet + "Content-Disposition: attachment; FileName = \"Setup.EXE\"\r\n", "Setup.EXE", "exe",
                 "Setup.EXE", "out", "out"},
        PartCase{"SemicolonInsideQuotes", kOctet + "Content-Disposition: attachment; filename=\"a;b.exe\"\r\n",
                 "a;b.exe", "exe", "a;b.exe", "out", "out"},
        PartCase{"NulInAnEncodedWord",
                 kOctet + "Content-Disposition: attachment; filename=\"" + Base64Word(std::string("setup.exe\0.pdf", 14)) +
                     "\"\r\n",
                 "setup.exe", "exe", "setup.exe", "out", "out"},
        // A reader may show what follows a NUL written into the header: its type counts too.
        PartCase{"NulAsWritten", kOctet + std::string("Content-Disposition: attachment; filename=\"a\0b.exe\"\r\n", 53),
                 std::string("a\0b.exe", 7), "a", "a_b.exe", "out", "out"},
        PartCase{"BidiControlShowsInTheStoredName",
                 kOctet + "Content-Disposition: attachment; filename=\"photo\xe2\x80\xaegpj.exe\"\r\n",
                 "photo\xe2\x80\xaegpj.exe", "exe", "photo_gpj.exe", "out", "out"},
        PartCase{"BlanksBecomeUnderscores", kOctet + "Content-Disposition: attachment; filename=\"Rechnung M\xc3\xa4rz.exe\"\r\n",
                 "Rechnung M\xc3\xa4rz.exe", "exe", "Rechnung_M\xc3\xa4rz.exe", "out", "out"},
        // A named part is judged whatever its transfer encoding.
        PartCase{"NoTransferEncoding", "Content-Type: application/octet-stream; name=\"setup.exe\"\r\n", "setup.exe",
                 "exe", "setup.exe", "out", "out"},
        PartCase{"BinaryTransferEncoding",
                 "Content-Type: application/octet-stream; name=\"setup.exe\"\r\nContent-Transfer-Encoding: binary\r\n",
                 "setup.exe", "exe", "setup.exe", "out", "out"},
        // PDFs in each name shape stay with ScanAllExceptGoods on.
        PartCase{"PdfQEncoded", "Content-Type: application/pdf; name=\"=?utf-8?Q?Angebot_M=C3=A4rz.pdf?=\"\r\n",
                 "Angebot M\xc3\xa4rz.pdf", "pdf", "Angebot_M\xc3\xa4rz.pdf", "kept", "kept"},
        PartCase{"PdfBEncoded", "Content-Type: application/pdf; name=\"" + Base64Word("Angebot.pdf") + "\"\r\n",
                 "Angebot.pdf", "pdf", "Angebot.pdf", "kept", "kept"},
        PartCase{"PdfRfc2231Continued",
                 "Content-Type: application/pdf\r\nContent-Disposition: attachment; filename*0*=UTF-8''Angebot_;"
                 " filename*1*=M%C3%A4rz.pdf\r\n",
                 "Angebot_M\xc3\xa4rz.pdf", "pdf", "Angebot_M\xc3\xa4rz.pdf", "kept", "kept"},
        PartCase{"PdfOutlookSize",
                 "Content-Type: application/pdf; name=\"offer.pdf\"\r\n"
                 "Content-Disposition: attachment; filename=\"offer.pdf\"; size=4711;\r\n"
                 "\tcreation-date=\"Mon, 01 Jan 2024 10:00:00 GMT\"\r\n",
                 "offer.pdf|offer.pdf", "pdf|pdf", "offer.pdf", "kept", "kept"},
        // Text parts: only the BAD list counts, in either mode.
        PartCase{"NamedTextPart", "Content-Type: text/plain; name=\"setup.exe\"\r\n", "setup.exe", "exe", "setup.exe",
                 "out", "out"},
        PartCase{"CalendarInvite",
                 "Content-Type: text/calendar; method=REQUEST; name=\"invite.ics\"\r\n"
                 "Content-Disposition: attachment; filename=\"invite.ics\"\r\n",
                 "invite.ics|invite.ics", "ics|ics", "invite.ics", "kept", "kept"},
        PartCase{"InlineTextWithoutName", "Content-Type: text/plain\r\nContent-Disposition: inline\r\n", "", "",
                 "", "-", "-"},
        // Signatures and encrypted content are never taken out.
        PartCase{"PgpSignature", "Content-Type: application/pgp-signature; name=\"signature.exe\"\r\n", "", "", "",
                 "-", "-"},
        PartCase{"SmimeSignature",
                 "Content-Type: application/pkcs7-signature; name=\"smime.p7s\"\r\n"
                 "Content-Transfer-Encoding: base64\r\nContent-Disposition: attachment; filename=\"smime.p7s\"\r\n",
                 "", "", "", "-", "-"},
        // A part without a given name keeps its made-up name from its media type.
        PartCase{"NamelessImage", "Content-Type: image/png\r\nContent-Transfer-Encoding: base64\r\n",
                 "unknown__image.PNG", "png", "unknown__image.PNG", "kept", "out"},
        PartCase{"NamelessWithoutEncodingIsNotJudged", "Content-Type: image/png\r\n", "", "", "", "-", "-"}),
    testsupport::ByLabel());

// A mail that is one part is judged by a given name only; an S/MIME mail of one part never.
TEST(PartRuleWholeMail, OnlyGivenNamesAndNeverAnEncryptedMail)
{
    // Each row is expected to give the same decision in both modes.
    struct Row {
        std::string header;
        RuleDecision expected;
    };
    const std::vector<Row> rows = {
        {"Content-Type: application/pdf\r\nContent-Transfer-Encoding: base64\r\n", RuleDecision::NotJudged},
        {"Content-Type: text/plain\r\nContent-Disposition: inline\r\n", RuleDecision::NotJudged},
        {"Content-Disposition: attachment; filename=\"setup.exe\"\r\n", RuleDecision::TakenOut},
        {"Content-Type: application/pkcs7-mime; smime-type=enveloped-data; name=\"smime.p7m\"\r\n"
         "Content-Disposition: attachment; filename=\"smime.p7m\"\r\n",
         RuleDecision::NotJudged},
        {"Content-Type: application/x-pkcs7-mime; name=\"smime.exe\"\r\n", RuleDecision::NotJudged},
    };
    for (const Row& row : rows)
        for (const bool scanAllExceptGoods : {false, true}) {
            _MimePart part;
            // Every row is parsed as a mail header block, with a From line before its MIME
            // headers.
            part.Parse("From: a@example.test\r\n" + row.header + "\r\nbody\r\n");
            // All rows use the same PartPlace. Only the row with a filename is taken out; a
            // nameless pdf, inline text and both S/MIME content types stay unjudged, even the one
            // named ".exe".
            EXPECT_EQ(kvSpamScanFramework::JudgeLeaf(part, PartPlace{true, false, "text/plain"}, Lists(scanAllExceptGoods))
                          .decision,
                      row.expected)
                << row.header << (scanAllExceptGoods ? " (on)" : " (off)");
        }
}

// The second part of a multipart/encrypted is never judged, and a part that would be judged
// while the lists cannot be read holds the pass.
TEST(PartRulePlace, EncryptedPayloadIsNotJudgedAndUnreadableListsHold)
{
    _MimePart part;
    // The part's name "encrypted.exe" is on the bad list, so only the place decides that it is not
    // judged.
    part.Parse("Content-Type: application/octet-stream; name=\"encrypted.exe\"\r\n\r\nbody\r\n");
    EXPECT_EQ(kvSpamScanFramework::JudgeLeaf(part, PartPlace{false, true, "text/plain"}, Lists(false)).decision,
              RuleDecision::NotJudged);
    ExtractionSettings unreadable = Lists(true);
    // With canJudgeTypes false, the same part in the default place gets Held instead of either
    // verdict.
    unreadable.canJudgeTypes = false;
    EXPECT_EQ(kvSpamScanFramework::JudgeLeaf(part, PartPlace{}, unreadable).decision, RuleDecision::Held);
}
