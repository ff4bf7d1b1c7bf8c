// ExtractionSettings: what the attachment extraction needs to know of the configuration and
// the account, handed in by the caller so the mail layer does not depend on the configuration
// classes. A value; any thread.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/FileIo.h"

namespace kvSpamScanFramework {

struct ExtractionSettings {
    // Whether an attachment type (lower-case, as AttachmentRule gives it) is on the GOOD list,
    // and whether it is on the BAD list; the configuration decides.
    std::function<bool(std::string_view type)> isGoodType;
    std::function<bool(std::string_view type)> isBadType;
    // ScanAllExceptGoods: a part sent as a file is kept only where its types are on the GOOD
    // list; off, it is taken out where one of them is on the BAD list.
    bool scanAllExceptGoods = true;
    // The account's data folder: the secured copy goes here, the files into "Attachments".
    std::string accountFolder;
    // The name the secured copy gets there (the first free numbered name when it is taken).
    std::string securedName;
    // Sender of the notice part that names the extracted files.
    std::string postmaster;
    // False while the rule cannot be judged (the type lists cannot be read): a pass that would
    // ask it stops there, before anything is written.
    bool canJudgeTypes = true;
    // The writes, flushes and renames of the files the pass stores.
    const platform::IFileIo* fileIo = &platform::SystemFileIo();
};

}  // namespace kvSpamScanFramework
