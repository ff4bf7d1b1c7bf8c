// ExtractionSettings: what the attachment extraction needs to know of the configuration and
// the account, handed in by the caller so the mail layer does not depend on the configuration
// classes. A value; any thread.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace kvSpamScanFramework {

struct ExtractionSettings {
    // Whether an attachment type (a file extension text) falls under the security rule; the
    // configuration decides (with its GOOD and BAD lists).
    std::function<bool(std::string_view extension)> isTypeBlocked;
    // The account's data folder: the secured copy goes here, the files into "Attachments".
    std::string accountFolder;
    // The name the secured copy gets there (the first free numbered name when it is taken).
    std::string securedName;
    // Sender of the notice part that names the extracted files.
    std::string postmaster;
    // False while the rule cannot be judged (the type lists cannot be read): a pass that would
    // ask it stops there, before anything is written.
    bool canJudgeTypes = true;
};

}  // namespace kvSpamScanFramework
