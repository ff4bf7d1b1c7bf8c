// Credentials masked by where they stand in a log or a transcript, whatever their value: the
// POP3 PASS argument, the IMAP LOGIN password (atom, quoted string, literal), the AUTH PLAIN
// message, the answers to AUTH PLAIN's bare 334 and to AUTH LOGIN's password prompt, and Basic
// authorization headers; in raw transcripts and in log entries whose line ends are escaped.
#include "support/CredentialLines.h"

#include <gtest/gtest.h>

#include <string>

#include "testsupport/ParamLabel.h"

namespace {

struct PositionCase {
    const char* label;
    std::string text;
    std::string masked;
};

class CredentialPosition : public testing::TestWithParam<PositionCase> {};

TEST_P(CredentialPosition, IsMaskedWhateverItsValue)
{
    EXPECT_EQ(support::MaskCredentialLines(GetParam().text), GetParam().masked);
}

const PositionCase kPositions[] = {
    {"PassAtALinesStart", "USER anna\r\nPASS my secret pw\r\n+OK", "USER anna\r\nPASS ***\r\n+OK"},
    {"PassInATranscript", "C: PASS hunter2\r\nS: -ERR [AUTH] failed", "C: PASS ***\r\nS: -ERR [AUTH] failed"},
    {"PassInALogEntryAnyCase", "2026-03-02 10:00:00  send: pass hunter2\n2026-03-02 10:00:01  PASS x2\n",
     "2026-03-02 10:00:00  send: pass ***\n2026-03-02 10:00:01  PASS ***\n"},
    {"PassInALogEntrysEscapedLines", "session:\\r\\nC: PASS hunter2\\r\\nS: -ERR no", "session:\\r\\nC: PASS ***\\r\\nS: -ERR no"},
    {"PassInASentenceStays", "could not pass the check; PASSWORD: x; compass pass y",
     "could not pass the check; PASSWORD: x; compass pass y"},
    {"LoginWithAtoms", "C: a001 LOGIN anna hunter2\r\nS: a001 NO", "C: a001 LOGIN anna ***\r\nS: a001 NO"},
    {"LoginWithQuotedStrings", "send: a002 login \"an na\" \"hun\\\"ter 2\"\n", "send: a002 login \"an na\" \"***\"\n"},
    {"LoginWithALiteralPassword", "C: a003 LOGIN anna {7}\r\nS: + Ready\r\nC: hunter2\r\nS: a003 NO",
     "C: a003 LOGIN anna {7}\r\nS: + Ready\r\nC: ***\r\nS: a003 NO"},
    {"LoginWithLiteralsOnly", "a004 LOGIN {4+}\\r\\nanna {7+}\\r\\nhun ter\\r\\na004 NO",
     "a004 LOGIN {4+}\\r\\nanna {7+}\\r\\n***\\r\\na004 NO"},
    {"LoginWithALiteralUserName", "C: a005 LOGIN {4}\r\n+ go ahead\r\nC: anna \"hunter2\"\r\n",
     "C: a005 LOGIN {4}\r\n+ go ahead\r\nC: anna \"***\"\r\n"},
    {"LoginWordsWithoutATagStay", "LOGIN fehlgeschlagen IMAP server\nthe IMAP LOGIN refused anna x",
     "LOGIN fehlgeschlagen IMAP server\nthe IMAP LOGIN refused anna x"},
    {"AuthPlainWithItsMessage", "C: AUTH PLAIN AGFubmEAaHVudGVyMg==\r\nS: 535 no; auth plain AGI=",
     "C: AUTH PLAIN ***\r\nS: 535 no; auth plain ***"},
    {"AuthPlainAnswerAfterABare334", "C: AUTH PLAIN\r\nS: 334 \r\nC: AGFubmEAaHVudGVyMg==\r\nS: 235 ok",
     "C: AUTH PLAIN\r\nS: 334 \r\nC: ***\r\nS: 235 ok"},
    {"AuthLoginAnswerToThePasswordPrompt",
     "S: 334 VXNlcm5hbWU6\r\nC: YW5uYQ==\r\nS: 334 UGFzc3dvcmQ6\r\nC: aHVudGVyMg==\r\nS: 535",
     "S: 334 VXNlcm5hbWU6\r\nC: YW5uYQ==\r\nS: 334 UGFzc3dvcmQ6\r\nC: ***\r\nS: 535"},
    {"PasswordPromptInALogEntry", "response: 334 UGFzc3dvcmQ6\\r\\nsend: aHVudGVyMg==\\r\\nresponse: 235",
     "response: 334 UGFzc3dvcmQ6\\r\\nsend: ***\\r\\nresponse: 235"},
    {"BasicAuthorizationHeaders",
     "GET /feed HTTP/1.1\r\nAuthorization: Basic YWxpY2U6c2VjcmV0\r\nProxy-Authorization:basic Ym9iOnB3\r\n",
     "GET /feed HTTP/1.1\r\nAuthorization: Basic ***\r\nProxy-Authorization:basic ***\r\n"},
    {"OtherWordsStay", "AUTH PLAINTEXT x; Authorization: Bearer t; Basically fine; 334 UGFzc3dvcmQ6 then",
     "AUTH PLAINTEXT x; Authorization: Bearer t; Basically fine; 334 UGFzc3dvcmQ6 then"},
};
INSTANTIATE_TEST_SUITE_P(Positions, CredentialPosition, testing::ValuesIn(kPositions), testsupport::ByLabel());

}  // namespace
