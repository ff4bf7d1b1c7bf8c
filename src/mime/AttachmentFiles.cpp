/*
 * Writes each part's decoded content into a temporary file in the Attachments folder, then commits
 * it under a target name without replacing any file, trying numbered names as needed. Each
 * committed name is recorded so the destructor can unlink it, unless Keep emptied the list.
 * m_lastNumber carries each target's numbering across calls.
 */
#include "mime/AttachmentFiles.h"

#include <limits>

#include "mime/AttachmentName.h"
#include "mime/PartBody.h"
#include "platform/TempFile.h"
#include "util/CUtility.h"

namespace kvSpamScanFramework {
namespace {

constexpr size_t kMaxFileNameBytes = 255;
// What a numbered name adds at most: '_' and the ten digits of an int.
constexpr size_t kNumberBytes = 11;
constexpr size_t kMaxExtensionBytes = 32;

}  // namespace

AttachmentFiles::~AttachmentFiles()
{
    for (const std::string& name : m_stored)
        (void)m_io.Unlink(m_folder.Fd(), name.c_str());
}

// "<id>_<name>", or "<id>_Unknown_<unique>.<extension>" when that, numbered, could be no valid
// file name.
std::string AttachmentFiles::TargetNameOf(const std::string& name) const
{
    std::string target = m_mailId + "_" + name;
    // Leaves room for the '_' and digits NumberedName may add: with a 10-byte ID, a name of up to
    // 233 bytes fits (10 + 1 + 233 + 11 = 255).
    if (target.size() + kNumberBytes <= kMaxFileNameBytes)
        return target;
    return m_mailId + "_Unknown_" + CUtility::CreateUniqueName() + "." +
           CleanAttachmentName(AttachmentExtension(name).substr(0, kMaxExtensionBytes));
}

platform::Result<StoredFile> AttachmentFiles::Store(std::string_view text, const _MimePart& part,
                                                     const std::string& name)
{
    platform::Result<platform::TempFile> file = platform::TempFile::CreateIn(m_folder, "extract", m_io);
    if (!file)
        return file.Error();
    if (auto written = DecodeBody(part, BodyOf(text, part),
                                  [&](std::string_view bytes) { return file.Value().Write(bytes); });
        !written)
        return written.Error();
    const std::string target = TargetNameOf(name);
    int& last = m_lastNumber[target];
    const int first = last;
    // Try n gets number first + n, stored through the map reference: with first 0, n = 1 gives the
    // plain target and n = 2 gives "<stem>_2". The try limit keeps first + n within int.
    platform::Result<std::filesystem::path> committed = file.Value().CommitNoReplace(
        [&](int n) {
            last = first + n;
            return last == 1 ? target : NumberedName(target, last);
        },
        std::numeric_limits<int>::max() - first);
    if (!committed)
        return committed.Error();
    m_stored.push_back(committed.Value().filename().string());
    return StoredFile{m_stored.back(), file.Value().Size()};
}

}  // namespace kvSpamScanFramework
