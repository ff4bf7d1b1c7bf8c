// CSettingsSaver: the console's one place that writes the configuration. Save commits every
// settings page in the frame's order, writes the data folder into the registry store and the
// main, RSS and (when changed) spam-lists files. Only a save that wrote the files clears the
// configuration-modified flag; a failed one keeps it and tells the user why (the file writers
// have logged the detail already). A page that could not store its values (the scheduled task)
// has told the user itself; the files are still written and the flag stays. An RSS list file
// or a spam-lists file that cannot be read is left as it is: the other files are written and
// the status line says so. A save after an edit of the attachment lists that left an entry that
// is no type writes nothing and says which (the attachments page marks them). CloseFrame is the
// question on closing. The registry store gets the program's key at the console's start
// (CreateRegistryKey). A store this user cannot write (its folder is another user's, whether
// the store is there or not) is told in the tasks pane's status line and the admin log at the
// start and at each save, below what a page said during that save; the status line adds what it
// costs the runs: with archiving on, that runs as a user who cannot write it either skip
// archiving and end with 7; where the console's data folder is not the one the runs take, that
// they take the other. It does not stop the save, which writes the files all the same, and each
// save tries the store again.
// Main thread only.
#pragma once

#include <string>

#include "console/model/CMainFrameModel.h"
#include "console/model/ConsoleServices.h"
#include "console/model/StatusLine.h"
#include "platform/RegistryStore.h"
#include "platform/Result.h"


namespace console {

// The routing page has no commit of its own: the save asks it to store its templates and
// rules after the pages were committed.
class RoutingStore {
public:
    virtual ~RoutingStore() = default;
    virtual void SaveTemplates() = 0;
    virtual void SaveRules() = 0;
};

class CSettingsSaver {
public:
    // `status` is the status line the pages show their texts in.
    CSettingsSaver(CMasterConfig& config, ConsoleBackend& backend, CMainFrameModel& frame, Prompt& prompt,
                   StatusLine& status, platform::RegistryStore registry = platform::RegistryStore());

    // True when everything was written and every page stored its values.
    bool Save();
    // Offers to save unsaved changes. False when the admin chose to save and the save failed:
    // the console then stays open, so the changes are not lost with it.
    [[nodiscard]] bool CloseFrame();

    // At the console's start: the program's key in the registry store, created (with the
    // store) when missing, so that the saves can keep the data folder there; an existing store
    // is checked for a save's write.
    void CreateRegistryKey();
    // Writes the data folder into the registry value, when the program's key exists.
    [[nodiscard]] platform::Result<void> WriteDataFolderValue() const;

private:
    // False when a page kept values it could not store.
    [[nodiscard]] bool CommitPages();
    // Logs and shows that the list file of `fault` was not written; nothing when `fault` is empty.
    void TellUnwritten(const std::string& fault, int textId);
    // A failure naming two accounts that share a spool folder, and the folder.
    [[nodiscard]] platform::Result<void> AccountsHaveFoldersOfTheirOwn();
    // A failure naming the entries of changed attachment lists that are no types.
    [[nodiscard]] platform::Result<void> AttachmentListsHoldOnlyTypes() const;
    // The data folder into the registry store, with the program's key the start could not make.
    [[nodiscard]] platform::Result<void> KeepDataFolderInRegistry();
    // Logs and shows (below what the save's pages said) that the store cannot be written.
    void TellRegistryStoreNotWritten(const std::string& reason);
    // The status line's text of it: why, and what it costs the runs where it costs them.
    std::string RegistryStoreNotWrittenText(const std::string& reason) const;

    CMasterConfig& m_config;
    ConsoleBackend& m_backend;
    CMainFrameModel& m_frame;
    Prompt& m_prompt;
    StatusLine& m_status;
    platform::RegistryStore m_registry;
    bool m_bRegistryKeyMissing = false;  // the last try to create the program's key failed
};

}  // namespace console
