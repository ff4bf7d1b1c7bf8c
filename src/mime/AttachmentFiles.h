// AttachmentFiles: the files one extraction pass stores in the account's "Attachments" folder,
// one per part taken out, each under "<mail ID>_<name>" (a numbered name when that is taken,
// with no limit on the number, so no part of a mail can make the pass fail by its name alone).
// Each file is created exclusively under a temporary name, written, synced and renamed without
// replacing anything; a part whose content is empty gives an empty file. Until Keep() is called
// the files it stored are removed again when it is destroyed, so a pass that cannot finish
// leaves none behind. Failures are values. Move-less; one thread.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "mime/MimePart.h"
#include "platform/FileIo.h"
#include "platform/OpenFolder.h"
#include "platform/Result.h"

namespace kvSpamScanFramework {

struct StoredFile {
    std::string name;  // in the folder
    long long size = 0;
};

class AttachmentFiles {
public:
    // `folder`: the open Attachments folder, which must outlive this object.
    AttachmentFiles(const platform::OpenFolder& folder, std::string mailId, const platform::IFileIo& io)
        : m_folder(folder), m_mailId(std::move(mailId)), m_io(io)
    {
    }
    AttachmentFiles(const AttachmentFiles&) = delete;
    AttachmentFiles& operator=(const AttachmentFiles&) = delete;
    ~AttachmentFiles();

    // Stores the decoded content of `part` (its body in `text`) for the clean name `name`.
    [[nodiscard]] platform::Result<StoredFile> Store(std::string_view text, const _MimePart& part,
                                                      const std::string& name);
    // The stored files stay.
    void Keep() { m_stored.clear(); }

private:
    std::string TargetNameOf(const std::string& name) const;

    const platform::OpenFolder& m_folder;
    const std::string m_mailId;
    const platform::IFileIo& m_io;
    std::vector<std::string> m_stored;
    // The last number each name got in this pass: the next part of that name goes on from it.
    std::map<std::string, int> m_lastNumber;
};

}  // namespace kvSpamScanFramework
