// AttachmentRule: whether the attachment rule takes one MIME part out of a mail, judged by every
// name the part gives itself (PartNames) against the GOOD and BAD type lists:
// - a part sent as a file (any media type but text/*) with ScanAllExceptGoods off is taken out
//   where the type of one of its names, decoded or as written, is on the BAD list; with it on,
//   it is kept only where the type of every decoded name is on the GOOD list;
// - a part sent as text is taken out only where the type of one of its names is on the BAD
//   list, in either mode, so invitations and text files still reach their readers;
// - a name that cannot be read (PartNames::unreadable) takes the part out without the lists;
// - signatures and encrypted content are never taken out (the rest of the mail could no longer
//   be verified or read): application/pgp-signature, application/pgp-encrypted,
//   application/pkcs7-signature, application/x-pkcs7-signature, the second part of a
//   multipart/encrypted, and a mail that is one application/(x-)pkcs7-mime part;
// - a part without a given name is judged by the name made up from its media type (below) only
//   inside a multipart and only with a transfer encoding; a mail that is one part is judged
//   only by a given name.
// Pure functions; any thread.
#pragma once

#include <string>
#include <string_view>

#include "mime/ExtractionSettings.h"
#include "mime/MimePart.h"
#include "mime/PartNames.h"

namespace kvSpamScanFramework {

enum class RuleDecision {
    NotJudged,  // the rule does not look at the part
    Allowed,    // judged and kept
    TakenOut,
    Held,       // the part needs the type lists, which cannot be read now
};

struct PartVerdict {
    RuleDecision decision = RuleDecision::NotJudged;
    // The first type that took the part out (the names in PartNames order, each decoded before
    // as written); else the type of its first name.
    std::string type;
    // The name its file is stored under: its first name, else the made-up one; clean
    // (CleanAttachmentName).
    std::string storedName;
    PartNames names;
};

// Where a part stands, as far as the rule cares.
struct PartPlace {
    bool wholeMail = false;         // the mail's only part, or the mail a message part carries
    bool encryptedPayload = false;  // the second part of a multipart/encrypted
    std::string_view defaultType = "text/plain";  // of a part without Content-Type
};

// The media type a part is sent as, lower-case: its first Content-Type's, else (none, or no
// "type/subtype") `defaultType`.
std::string SentMediaType(const _MimePart& part, std::string_view defaultType);

// The rule over a part that holds no parts of its own (no multipart, no message part).
PartVerdict JudgeLeaf(const _MimePart& part, const PartPlace& place, const ExtractionSettings& settings);

// The rule over the given names of a message part (never a made-up one), as over a part sent
// as a file; NotJudged when it has none.
PartVerdict JudgeGivenNames(const _MimePart& part, const ExtractionSettings& settings);

}  // namespace kvSpamScanFramework
