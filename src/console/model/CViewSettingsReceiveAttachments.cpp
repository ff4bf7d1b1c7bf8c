/*
 * Edits the attachment-extraction page: the switches live in m_values, which Fill loads from the
 * configuration and CommitSettings writes back, while the two TypeList objects edit the
 * configuration's bad and good type vectors directly through a member pointer. Every list edit
 * first checks ListsEditable, reads the typed text through ReadAttachmentType, rewrites the list
 * box entry to what was stored, and calls ListChanged. ListChanged flags the attachment lists as
 * changed, marks the configuration modified and tells the view, which then asks MarkedListsText
 * which stored entries are no types.
 */
#include "console/model/CViewSettingsReceiveAttachments.h"

#include "config/AttachmentType.h"
#include "config/CMasterConfig.h"
#include "console/model/ConsoleServices.h"
#include "console/model/ListBoxItems.h"
#include "console/model/OptionIndex.h"
#include "console/model/PageText.h"
#include "platform/StringIds.h"
#include "platform/StringTable.h"

namespace console {

namespace {

// "Blacklist" extracts only the listed types, the fewer: the mode for a text that is no option.
constexpr int kBlacklistMode = 0;

}  // namespace

std::string MarkedTypesText(const CMasterConfig& config)
{
    std::string lines;
    // Blacklist entries are reported before whitelist entries; a blacklist entry "tar.gz" gives a
    // line of the form: Blacklist caption, then "tar.gz" in quotes, then the reader's fault. Lines
    // are joined by "\n" with none after the last.
    for (const auto& [caption, types] : {std::pair{string_id::kBlacklist, &config.m_badTypes},
                                         std::pair{string_id::kWhitelist, &config.m_goodTypes}})
        for (const std::string& type : *types)
            if (const AttachmentType read = ReadAttachmentType(type); !read.IsType())
                lines += (lines.empty() ? "" : "\n") + platform::LoadString(caption) + " \"" + type + "\": " + read.fault;
    return lines;
}

CViewSettingsReceiveAttachments::CViewSettingsReceiveAttachments(CMasterConfig& config, Prompt& prompt)
    : CFormViewEx(config),
      m_prompt(prompt),
      m_blacklist(*this, &CMasterConfig::m_badTypes),
      m_whitelist(*this, &CMasterConfig::m_goodTypes)
{
}

std::vector<std::string> CViewSettingsReceiveAttachments::FileTypeOptions()
{
    // The option's position is the mode value: 0 for the blacklist, 1 for the whitelist.
    return {platform::LoadString(string_id::kBlacklist), platform::LoadString(string_id::kWhitelist)};
}

void CViewSettingsReceiveAttachments::Fill()
{
    const CMasterConfig& config = Config();
    // Any nonzero ScanAllExceptGoods is shown as the whitelist option.
    m_values = {config.ExtractAttachments != 0, config.ExtractAttachmentsNotifyUser != 0,
                config.ExtractAttachmentsNotifyPM != 0, FileTypeOptions()[config.ScanAllExceptGoods != 0 ? 1 : 0]};
}

std::string CViewSettingsReceiveAttachments::UnreadableListsText() const
{
    return UnreadableFileText(string_id::kSpamListsUnreadable, Config().m_spamListsFault);
}

std::string CViewSettingsReceiveAttachments::MarkedListsText() const
{
    const std::string marked = MarkedTypesText(Config());
    // An empty result stays empty, so the page says nothing while every entry is a type.
    return marked.empty() ? marked : PageText(string_id::kAttachmentTypesMarked, {marked});
}

void CViewSettingsReceiveAttachments::AttachLists(EditableListModel& blacklist, EditableListModel& whitelist)
{
    m_blacklist.Attach(blacklist);
    m_whitelist.Attach(whitelist);
}

void CViewSettingsReceiveAttachments::CommitSettings()
{
    CMasterConfig& config = Config();
    config.ExtractAttachments = m_values.extract ? 1 : 0;
    config.ExtractAttachmentsNotifyUser = m_values.notifyUser ? 1 : 0;
    config.ExtractAttachmentsNotifyPM = m_values.notifyPM ? 1 : 0;
    // A text matching neither option falls back to mode 0, the blacklist.
    config.ScanAllExceptGoods = OptionIndex(FileTypeOptions(), m_values.fileTypes, kBlacklistMode);
}

void CViewSettingsReceiveAttachments::ListChanged()
{
    // The flag makes the next save write the spam-lists file; without a list edit the file is left
    // as it is.
    Config().m_bAttachmentListsChanged = 1;
    MarkModified();
    if (m_listsChanged)
        m_listsChanged();
}

CViewSettingsReceiveAttachments::TypeList::TypeList(CViewSettingsReceiveAttachments& page,
                                                    std::vector<std::string> CMasterConfig::*types)
    : m_page(page), m_types(types)
{
}

std::vector<std::string>& CViewSettingsReceiveAttachments::TypeList::Types() const
{
    // The member pointer selects m_badTypes or m_goodTypes, so both lists share this code.
    return m_page.Config().*m_types;
}

void CViewSettingsReceiveAttachments::TypeList::Attach(EditableListModel& box)
{
    m_box = &box;
    // The box is emptied and refilled in the vector's order, so box entry i stands for vector
    // entry i; removal and rename rely on that.
    box.RemoveAllItems();
    for (const std::string& type : Types())
        box.AddItem(type);
}

bool CViewSettingsReceiveAttachments::TypeList::Normalise(int index, std::string& type) const
{
    const std::string& typed = m_box->Text(index);
    type = ReadAttachmentType(typed).type;
    if (!type.empty())
        return true;
    m_page.m_prompt.Show(PageText(string_id::kNotAFileType, {typed}), PromptIcon::Exclamation);
    return false;
}

bool CViewSettingsReceiveAttachments::TypeList::MarksEntry(int index) const
{
    // An index outside the vector is never marked.
    const std::vector<std::string>& types = Types();
    return index >= 0 && index < static_cast<int>(types.size()) &&
           !ReadAttachmentType(types[static_cast<std::size_t>(index)]).IsType();
}

void CViewSettingsReceiveAttachments::TypeList::OnItemRemoved(int index)
{
    std::vector<std::string>& types = Types();
    // Removal uses the same index in the vector as in the box, which Attach keeps aligned.
    if (!m_page.ListsEditable() || index < 0 || index >= static_cast<int>(types.size()))
        return;
    types.erase(types.begin() + index);
    m_page.ListChanged();
}

void CViewSettingsReceiveAttachments::TypeList::OnItemRenamed(int index)
{
    std::vector<std::string>& types = Types();
    if (!m_page.ListsEditable() || m_box == nullptr || index < 0 || index >= static_cast<int>(types.size()))
        return;
    std::string type;
    if (Normalise(index, type)) {
        types[static_cast<std::size_t>(index)] = type;
        m_page.ListChanged();
    }
    // This runs whether or not the text was accepted: an accepted text shows its stored form, a
    // refused one is replaced by the entry it had before.
    m_box->SetItemText(index, types[static_cast<std::size_t>(index)]);
}

void CViewSettingsReceiveAttachments::TypeList::OnItemAdded(int index)
{
    if (!m_page.ListsEditable() || m_box == nullptr || index < 0)
        return;
    // Entry `index` and any after it are new; a refused one is taken out and the next moves up.
    for (int entry = index; entry < m_box->Count();) {
        std::string type;
        if (!Normalise(entry, type)) {
            DropItem(*m_box, entry);
            continue;
        }
        m_box->SetItemText(entry, type);
        // New types are appended, matching the box, where new entries come after the old ones.
        Types().push_back(type);
        m_page.ListChanged();
        ++entry;
    }
}

}  // namespace console
