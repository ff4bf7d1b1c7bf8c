// CAttachmentExtractor: the attachment security pass over one stored mail before it is
// delivered. Every part the attachment rule takes out (AttachmentPlan: every part at any depth,
// judged by every name it gives itself; a message part as a whole) is stored as a file of the
// account's "Attachments" folder (AttachmentFiles) and recorded in the parsed mail's attachment
// list; a "secured" copy of the mail without those parts, with a notice part that names the
// files (SecuredCopy), is written beside the mail. When nothing is taken out no copy is left.
//
// Safety and durability: the mail file is only read, never changed. Attachment names come from
// outside and are reduced to one clean name component. The account folder is opened once and
// the Attachments folder from it without following a symbolic link (a link there ends the
// pass, nothing is written through it); every file is created exclusively under a temporary
// name, synced and renamed without replacing anything (a taken name gets a number). A pass
// that does not finish leaves no secured copy and no stored file.
//
// Results (ExtractionOutcome): Done when the pass reached the end (with the secured copy's
// path when it took something out); Held when a part needs the type lists while they cannot be
// read (ExtractionSettings::canJudgeTypes): nothing was written, and the mail must not go until
// it can be judged; PastLimit when the mail is past the MIME parser's limits, so not every part
// can be judged (`cause` names the limit); Unfinished when the mail could not be read or what
// the pass decided could not be written (`cause` says why): the mail must not go as it is.
// The pass logs what it judged and stored to the send log at level 1; its failures are the
// caller's to report. Nothing throws except std::bad_alloc. One thread.
#pragma once

#include <string>

#include "mime/ExtractionSettings.h"

class CLogging;

namespace kvSpamScanFramework {

class CMessage;

enum class ExtractionResult { Done, Held, PastLimit, Unfinished };

// What one pass gives its caller. The caller sends the secured copy when there is one; it
// never works the name out itself (a taken name gets a number).
struct ExtractionOutcome {
    ExtractionResult result = ExtractionResult::Done;
    std::string securedPath;  // empty when none was written
    std::string cause;        // PastLimit, Unfinished: why
};

class CAttachmentExtractor {
public:
    CAttachmentExtractor(ExtractionSettings settings, const CLogging& log) : m_settings(std::move(settings)), m_log(log)
    {
    }

    ExtractionOutcome Extract(CMessage& message, const std::string& mailPath) const;

private:
    void Log(const std::string& text) const;

    const ExtractionSettings m_settings;
    const CLogging& m_log;
};

// The pass as the delivery calls it.
ExtractionOutcome ExtractMailAttachments(const ExtractionSettings& settings, const CLogging& log, CMessage& message,
                                         const std::string& mailPath);

}  // namespace kvSpamScanFramework
