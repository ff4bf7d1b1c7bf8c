// Mails whose bytes the mailbox client must hand over unchanged: dot lines, words the old
// reader took for the end of an IMAP reply, 8-bit bytes and a mail over 1 MB.
#pragma once

#include <string>
#include <vector>

struct MailFixture {
    const char* label;
    std::string bytes;
};

inline std::vector<MailFixture> MailFixtures()
{
    std::string big = "From: big@example.test\r\nSubject: big\r\n\r\n";
    while (big.size() < 1200 * 1024)
        big += "0123456789 abcdefghijklmnopqrstuvwxyz ABCDEFGHIJKLMNOPQRSTUVWXYZ .dot\r\n";
    return {
        {"plain", "From: anna@example.test\r\nTo: bob@example.test\r\nSubject: hello\r\n\r\nHello Bob.\r\n"},
        {"dot lines", "Subject: dots\r\n\r\n.\r\n..x\r\n.hidden\r\n...\r\nlast\r\n"},
        {"status words",
         "Subject: COMPLETED\r\n\r\nCOMPLETED\r\nOK Fetch completed\r\na005 OK UID FETCH completed\r\nINVALID\r\n"
         "IS INVALID FINISHED\r\n* 3 EXISTS\r\n{12}\r\n)\r\n"},
        {"8-bit bytes", "Subject: =?ISO-8859-1?Q?Gr=FC=DFe?=\r\n\r\nGr\xfc\xdf" "e \xe4\xf6\xfc \x80\xff\xc3\xa4\r\n"},
        {"over 1 MB", big},
    };
}

// Mail number `i` of the kill tests: every fourth one `largeBytes` big (so kills land inside
// its transfer often), the others 2 KB; each parses and is unique by its subject.
inline std::string KillTestMail(int i, size_t largeBytes)
{
    const size_t bodyBytes = (i % 4 == 0) ? largeBytes : 2 * 1024;
    std::string body;
    while (body.size() < bodyBytes)
        body += "mail " + std::to_string(i) + " line of text for the body.\r\n";
    return "From: anna@example.test\r\nTo: sales@example.test\r\nSubject: kill " + std::to_string(i) +
           "\r\nReturn-Path: <anna@example.test>\r\nContent-Type: text/plain\r\n\r\n" + body;
}

// The header part of a mail as TOP n 0 and RFC822.HEADER give it: up to the empty line, included.
inline std::string HeaderOf(const std::string& mail) { return mail.substr(0, mail.find("\r\n\r\n") + 4); }
