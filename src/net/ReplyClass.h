// ReplyClass: what a server's answer (or its absence) means for the work that waited on it,
// decided once per protocol so the sessions and the engine agree on retry or give-up:
// Accepted (the step may go on), TemporaryFailure (try again later: 4xx, a mailbox in use,
// local trouble such as DNS, connect or the TLS set-up), PermanentFailure (trying again gives
// the same answer: 5xx, a refused log-in, a reply that breaks the protocol) and
// BrokenConnection (no whole answer: closed, cut, timed out, socket or TLS error on the way).
// The type itself is platform::ReplyClass, so a platform::Failure can carry it. Plain values
// and pure functions; any thread.
#pragma once

#include <initializer_list>
#include <string_view>

#include "platform/ReplyClass.h"

namespace kvEmailFramework {

using platform::FailureClassOf;
using platform::ReplyClass;

// An SMTP reply code (RFC 5321 4.2.1): 2xx and 3xx Accepted, 4xx TemporaryFailure, 5xx
// PermanentFailure; 0 (no reply that could be parsed) BrokenConnection.
ReplyClass ClassifySmtpReply(int code);
// The same for a step that waits for one of `expected`: a positive code the step did not ask
// for (250 where 354 should come) is PermanentFailure, as the session cannot go on with it.
ReplyClass ClassifySmtpReply(int code, std::initializer_list<int> expected);
// 421 (RFC 5321 3.8): the server is not available and closes the session, whatever the step;
// a transaction it answers has failed for now, and nothing more can be sent in that session.
constexpr bool IsSmtpServerUnavailable(int code) { return code == 421; }

// A POP3 status line (RFC 1939), line end allowed: "+OK" Accepted; "-ERR" PermanentFailure
// unless its response code says the trouble passes (RFC 2449 "[IN-USE]", RFC 3206
// "[SYS/TEMP]"): TemporaryFailure. Empty (no line arrived) BrokenConnection; any other line
// PermanentFailure.
ReplyClass ClassifyPop3Reply(std::string_view line);

// An IMAP status response without its tag (RFC 3501 7.1), e.g. "NO [UNAVAILABLE] try later":
// OK and PREAUTH Accepted; NO PermanentFailure unless its response code is one RFC 5530 gives
// for passing trouble ([UNAVAILABLE], [INUSE], [LIMIT]): TemporaryFailure; BAD
// PermanentFailure; BYE and empty (no response) BrokenConnection; anything else
// PermanentFailure.
ReplyClass ClassifyImapReply(std::string_view statusText);

}  // namespace kvEmailFramework
