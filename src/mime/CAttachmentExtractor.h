// CAttachmentExtractor: the attachment security pass over one stored mail before it is
// delivered. Every MIME part of a multipart mail, at any depth, whose attachment type falls
// under the security rule (ExtractionSettings::isTypeBlocked) is decoded into a file of
// the account's "Attachments" folder and recorded in the parsed mail's attachment list; a
// "secured" copy of the mail without those parts, ending with a notice part that names the
// files, is written beside the mail. When nothing is taken out no copy is left.
//
// Safety and durability: the mail file is only read, never changed. Attachment names
// come from outside and are reduced to one clean name component. The account folder is opened
// once and the Attachments folder from it without following a symbolic link (a link there
// abandons the pass, nothing is written through it); every file is created
// exclusively under a temporary name, synced and renamed without replacing anything (a taken
// name gets a number). A pass that is abandoned leaves no secured copy and no partial file.
// Log lines go to the send log at level 1. Result of Extract: kExtractionDone when the pass
// reached the end of the mail, kExtractionAbandoned when it was abandoned, kExtractionHeld when
// a part needed the security rule while it cannot be judged (ExtractionSettings::canJudgeTypes):
// nothing was written, and the mail must not go until it can be judged. Nothing throws except
// std::bad_alloc. One thread.
#pragma once

#include <string>

#include "mime/ExtractionSettings.h"

class CLogging;

namespace kvSpamScanFramework {

class CMessage;

inline constexpr int kExtractionDone = 0;
inline constexpr int kExtractionAbandoned = 1;
inline constexpr int kExtractionHeld = 2;

class CAttachmentExtractor {
public:
    CAttachmentExtractor(ExtractionSettings settings, const CLogging& log) : m_settings(std::move(settings)), m_log(log)
    {
    }

    int Extract(CMessage& message, const std::string& mailPath);
    // The secured copy the last Extract wrote, empty when none: "<account folder>/<securedName>",
    // or a numbered variant when that name was taken.
    const std::string& SecuredPath() const { return m_securedPath; }

private:
    const ExtractionSettings m_settings;
    const CLogging& m_log;
    std::string m_securedPath;
};

// What one pass gives its caller: the result (as Extract's) and the path of the secured copy it
// wrote, empty when it wrote none. The caller sends that file; it never works the name out
// itself (a taken name gets a number).
struct ExtractionOutcome {
    int result = 0;
    std::string securedPath;
};

// The pass as the delivery calls it.
ExtractionOutcome ExtractMailAttachments(const ExtractionSettings& settings, const CLogging& log, CMessage& message,
                                         const std::string& mailPath);

}  // namespace kvSpamScanFramework
