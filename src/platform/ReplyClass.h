// ReplyClass: what a server's answer (or its absence) means for the work that waited on it:
// Accepted (the step may go on), TemporaryFailure (try again later), PermanentFailure (trying
// again gives the same answer) and BrokenConnection (no whole answer came). The protocol
// classifiers that decide it live in net/ReplyClass.h; the type is here so a Failure can carry
// it. Plain values; any thread.
#pragma once

namespace platform {

enum class ReplyClass { Accepted, TemporaryFailure, PermanentFailure, BrokenConnection };

// The class a failure hands up for a reply classified as `replyClass`: a positive reply whose
// content the session could not use is a permanent failure, every other class stays.
constexpr ReplyClass FailureClassOf(ReplyClass replyClass)
{
    return replyClass == ReplyClass::Accepted ? ReplyClass::PermanentFailure : replyClass;
}

}  // namespace platform
