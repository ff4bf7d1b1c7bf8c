// ArchiveSettingsRows: the four archiving rows that the archiving page (mails) and the log page
// (logs) share: on, interval, delete mode and folder. The interval and delete rows show one of
// their option texts; a text maps back to its value by its position among the options, and a
// text that is none of them stores "Daily" and "No" (never delete): a row that cannot be read
// must not turn into deleting mails or logs without archiving them. Main (UI) thread only.
#pragma once

#include <string>
#include <vector>

class CMasterConfig;

namespace console {

// The configuration fields of one archiving run.
struct ArchiveSettingsFields {
    int& on;
    int& period;
    std::string& folder;
    int& deleteMode;
    int& deleteFlag;
    int& deleteOnly;
};

ArchiveSettingsFields MailArchiveFields(CMasterConfig& config);
ArchiveSettingsFields LogArchiveFields(CMasterConfig& config);

class ArchiveSettingsRows {
public:
    // `deleteAfterId`, `deleteWithoutId`: the string ids of the delete row's "After Archiving"
    // and "Without Archiving" texts (the mail and the log page word them apart).
    ArchiveSettingsRows(int deleteAfterId, int deleteWithoutId);

    void Fill(const ArchiveSettingsFields& fields);
    void Commit(const ArchiveSettingsFields& fields) const;

    const std::vector<std::string>& PeriodOptions() const { return m_periodOptions; }
    const std::vector<std::string>& DeleteOptions() const { return m_deleteOptions; }

    int On() const { return m_on; }
    void SetOn(int on) { m_on = on; }
    const std::string& PeriodText() const { return m_periodText; }
    void SetPeriodText(std::string text) { m_periodText = std::move(text); }
    const std::string& DeleteText() const { return m_deleteText; }
    void SetDeleteText(std::string text) { m_deleteText = std::move(text); }
    const std::string& Folder() const { return m_folder; }
    void SetFolder(std::string folder) { m_folder = std::move(folder); }

private:
    std::vector<std::string> m_periodOptions;  // index = ArchivePeriod
    std::vector<std::string> m_deleteOptions;  // index = ArchiveDeleteMode
    int m_on = 0;
    std::string m_periodText;
    std::string m_deleteText;
    std::string m_folder;
};

}  // namespace console
