#include "console/model/CSettingsSaver.h"

#include <filesystem>

#include "config/CMasterConfig.h"
#include "config/DataFolder.h"
#include "console/model/CViewSettingsReceiveAttachments.h"
#include "console/model/PageText.h"
#include "platform/StringIds.h"
#include "platform/StringTable.h"
#include "spool/SharedSpoolFolder.h"
#include "util/FormatText.h"

namespace console {

namespace fs = std::filesystem;

CSettingsSaver::CSettingsSaver(CMasterConfig& config, ConsoleBackend& backend, CMainFrameModel& frame, Prompt& prompt,
                               StatusLine& status, platform::RegistryStore registry)
    : m_config(config), m_backend(backend), m_frame(frame), m_prompt(prompt), m_status(status),
      m_registry(std::move(registry))
{
}

bool CSettingsSaver::Save()
{
    m_status.ForgetShownText();  // what the save says stands together, not beside older texts
    const bool pagesStored = CommitPages();
    auto written = AccountsHaveFoldersOfTheirOwn();
    if (written)
        written = AttachmentListsHoldOnlyTypes();
    if (written) {
        // The store only tells the runs where the data folder is: the files are written without it.
        if (auto kept = KeepDataFolderInRegistry(); !kept)
            TellRegistryStoreNotWritten(kept.Error().text);
        written = m_backend.SaveConfiguration();
    }
    if (!written) {
        m_backend.Log(LogKindAdmin, "Saving the configuration failed: " + written.Error().text);
        m_prompt.Show("The configuration was not saved:\n" + written.Error().text, PromptIcon::Error);
        return false;
    }
    TellUnwritten(m_config.m_rssListFault, string_id::kRssListUnreadable);
    TellUnwritten(m_config.m_spamListsFault, string_id::kSpamListsUnreadable);
    if (!pagesStored)
        return false;  // the page has told the user what it kept
    m_config.m_bModified = 0;
    return true;
}

// A list file that cannot be read was left as it is while the rest was written.
void CSettingsSaver::TellUnwritten(const std::string& fault, int textId)
{
    if (fault.empty())
        return;
    m_backend.Log(LogKindAdmin, fault + "; it was not written");
    m_status.AddLogTask(UnreadableFileText(textId, fault), LogKindAdmin);
}

// Settings pages in table order, then every receive sub-view; the current sub-view is entry 7
// as well and is committed twice, which a commit allows.
bool CSettingsSaver::CommitPages()
{
    bool stored = true;
    const auto commit = [&stored](CFormViewEx* page) {
        if (page == nullptr)
            return;
        page->CommitSettings();
        stored = stored && !page->KeepsUnstoredValues();
    };
    for (int index = 4; index <= 11; ++index)
        commit(m_frame.View(index));
    for (int index = 1; index < kReceiveViewCount; ++index)
        commit(m_frame.ReceiveView(index));
    if (auto* routing = dynamic_cast<RoutingStore*>(m_frame.ReceiveView(kRoutingReceiveIndex))) {
        routing->SaveTemplates();
        routing->SaveRules();
    }
    return stored;
}

// The batch run refuses accounts that share a spool folder, so they are never saved.
platform::Result<void> CSettingsSaver::AccountsHaveFoldersOfTheirOwn()
{
    const auto shared = FindSharedSpoolFolder(m_config.m_accounts, m_backend.DataFolder());
    if (!shared)
        return {};
    return platform::PermanentFailure(FormatText(platform::LoadString(string_id::kSharedSpoolFolder).c_str(),
                                                 shared->firstAccount.c_str(), shared->secondAccount.c_str(),
                                                 shared->folder.c_str()));
}

// The lists are written only as types: a save after a list edit waits until the attachments
// page's marked entries are mended or deleted.
platform::Result<void> CSettingsSaver::AttachmentListsHoldOnlyTypes() const
{
    if (m_config.m_bAttachmentListsChanged == 0)
        return {};
    const std::string marked = MarkedTypesText(m_config);
    if (marked.empty())
        return {};
    return platform::PermanentFailure(PageText(string_id::kAttachmentTypesNotSaved, {marked}));
}

void CSettingsSaver::CreateRegistryKey()
{
    auto ready = m_registry.CreateKey(kProgramRegistryKey);
    m_bRegistryKeyMissing = !ready;
    if (ready)
        ready = m_registry.CheckWritable();  // an existing key is not written now, only at a save
    if (!ready) {
        m_status.ForgetShownText();
        TellRegistryStoreNotWritten(ready.Error().text);
    }
}

platform::Result<void> CSettingsSaver::KeepDataFolderInRegistry()
{
    if (m_bRegistryKeyMissing) {
        if (auto created = m_registry.CreateKey(kProgramRegistryKey); !created)
            return created;
        m_bRegistryKeyMissing = false;
    }
    return WriteDataFolderValue();
}

void CSettingsSaver::TellRegistryStoreNotWritten(const std::string& reason)
{
    const std::string file = m_registry.File().string();
    m_backend.Log(LogKindAdmin, "The registry store " + file + " cannot be written: " + reason);
    m_status.AddLogTask(RegistryStoreNotWrittenText(reason), LogKindAdmin);
}

// What a store this user cannot write costs: with archiving on, the runs cannot keep the
// archiving times there either while they run as a user who cannot write it; and the data
// folder where the console's is not the one the runs take.
std::string CSettingsSaver::RegistryStoreNotWrittenText(const std::string& reason) const
{
    std::string text = PageText(string_id::kRegistryStoreNotWritten, {m_registry.File().string(), reason});
    if (m_config.m_bArchive != 0 || m_config.m_bLogArchive != 0) {
        const std::string folder = m_registry.File().parent_path().string();
        // README's service user where no run-as user is set.
        const std::string user = m_config.TaskUser.empty() ? "sorvane" : m_config.TaskUser;
        text += " " + PageText(string_id::kRegistryStoreArchiving, {folder, user, user, folder});
    }
    const std::string dataFolder = m_backend.DataFolder();
    const std::string runsFolder = ChooseDataFolder(ReadDataFolderFromRegistry(m_registry)).folder;
    if (fs::path(runsFolder).lexically_normal() != fs::path(dataFolder).lexically_normal())
        text += " " + PageText(string_id::kRegistryStoreDataFolder, {dataFolder, runsFolder});
    return text;
}

platform::Result<void> CSettingsSaver::WriteDataFolderValue() const
{
    // The key is never created here: without it the program keeps its default data folder.
    const auto hasKey = m_registry.HasKey(kProgramRegistryKey);
    if (!hasKey || !hasKey.Value())
        return {};
    return m_registry.WriteValue(kProgramRegistryKey, kDataFolderValueName, platform::RegistryValue(m_backend.DataFolder()));
}

bool CSettingsSaver::CloseFrame()
{
    if (m_config.m_bModified != 0 && m_prompt.AskYesNo(platform::LoadString(string_id::kSaveQuestion),
                                                       PromptIcon::Question))
        return Save();  // a failure was shown and logged by Save
    return true;
}

}  // namespace console
