/*
 * Tests the SMTP DATA encoder and the reply-line parser. The encoder takes a body in chunks
 * through Encode and closes with Finish. Together they must double leading dots, turn bare CR and
 * LF into CRLF, end the last line and append the lone-dot terminator, with the result independent
 * of where the chunks split. The reply-line parser is checked on codes, continuations and
 * malformed lines.
 */
#include "smtp/SmtpDataEncoder.h"

#include <gtest/gtest.h>

using namespace kvEmailFramework;

TEST(SmtpDataEncoder, StuffsLeadingDotsAndMakesEveryLineEndCrLf)
{
    struct Case {
        const char* label;
        std::string input;
        std::string wire;
    };
    const Case cases[] = {
        {"empty", "", ".\r\n"},
        {"lone dot line", "a\r\n.\r\nb\r\n", "a\r\n..\r\nb\r\n.\r\n"},
        {"first line dot", ".x\r\n", "..x\r\n.\r\n"},
        {"dot inside a line", "a.b\r\n", "a.b\r\n.\r\n"},
        {"bare LF", "a\n.\nb", "a\r\n..\r\nb\r\n.\r\n"},
        {"bare CR", "a\r.b\r", "a\r\n..b\r\n.\r\n"},
        {"CR CR LF", "a\r\r\nb\r\n", "a\r\n\r\nb\r\n.\r\n"},
        {"no final line end", "last", "last\r\n.\r\n"},
        {"double dot", "..\r\n", "...\r\n.\r\n"},
    };
    for (const Case& c : cases) {
        // A fresh encoder per case keeps line-start state from leaking between cases.
        SmtpDataEncoder encoder;
        std::string wire = encoder.Encode(c.input);
        // Finish closes an unterminated last line before adding ".\r\n".
        wire += encoder.Finish();
        EXPECT_EQ(wire, c.wire) << c.label;
    }
}

TEST(SmtpDataEncoder, StateCarriesAcrossChunksSplitAnywhere)
{
    // The input mixes CRLF, a bare LF, a bare CR, leading dots and an unterminated last line, so
    // every kind of carried state is crossed by some split.
    const std::string input = "From: a\r\n\r\n.\r\n.x\r\nline\n.\rend";
    SmtpDataEncoder whole;
    std::string expected = whole.Encode(input);
    expected += whole.Finish();
    // Splits run from 0 to the full size, so each empty chunk and each cut between CR and LF is
    // tried.
    for (std::size_t split = 0; split <= input.size(); ++split) {
        SmtpDataEncoder encoder;
        std::string wire = encoder.Encode(input.substr(0, split));
        wire += encoder.Encode(input.substr(split));
        wire += encoder.Finish();
        EXPECT_EQ(wire, expected) << "split at " << split;
    }
}

TEST(SmtpReplyLines, CodesContinuationsAndMalformedLines)
{
    struct Case {
        const char* line;
        SmtpReplyLineKind kind;
        int code;
    };
    // A code must be three digits followed by a space, a hyphen or the line end. In this table a
    // 1xx code counts as malformed, and malformed lines report code 0.
    const Case cases[] = {
        {"250 OK\r\n", SmtpReplyLineKind::Last, 250},
        {"250\r\n", SmtpReplyLineKind::Last, 250},  // a bare code is a whole reply
        {"250-AUTH LOGIN\r\n", SmtpReplyLineKind::Continuation, 250},
        {"554 5.7.1 no\r\n", SmtpReplyLineKind::Last, 554},
        {"25 OK\r\n", SmtpReplyLineKind::Malformed, 0},
        {"OK 250\r\n", SmtpReplyLineKind::Malformed, 0},
        {"250x\r\n", SmtpReplyLineKind::Malformed, 0},
        {"150 early\r\n", SmtpReplyLineKind::Malformed, 0},
        {"\r\n", SmtpReplyLineKind::Malformed, 0},
    };
    for (const Case& c : cases) {
        const SmtpReplyLine parsed = ParseSmtpReplyLine(c.line);
        EXPECT_EQ(parsed.kind, c.kind) << c.line;
        EXPECT_EQ(parsed.code, c.code) << c.line;
    }
}
