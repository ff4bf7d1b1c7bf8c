/*
 * Moves one archiving run's settings between the configuration and the four page rows.
 * MailArchiveFields and LogArchiveFields bind references to the configuration's members, so Commit
 * writes straight into the configuration. Fill turns the stored indexes into option texts, and
 * Commit turns the texts back into indexes by position.
 */
#include "console/model/ArchiveSettingsRows.h"

#include "config/CMasterConfig.h"
#include "console/model/OptionIndex.h"
#include "platform/StringIds.h"
#include "platform/StringTable.h"

namespace console {

namespace {

// The option text of `value`; a value outside the options shows the first one.
const std::string& OptionText(const std::vector<std::string>& options, int value)
{
    // E.g. a stored period of 7 shows "Daily". front() needs a non-empty list, which the
    // constructor gives with three entries each.
    return value >= 0 && value < static_cast<int>(options.size()) ? options[static_cast<size_t>(value)] : options.front();
}

}  // namespace

ArchiveSettingsFields MailArchiveFields(CMasterConfig& config)
{
    return {config.m_bArchive,           config.m_nArchivePeriod,  config.m_strArchiveFolder,
            config.m_nArchiveDeleteMode, config.m_bArchiveDelete,  config.m_bArchiveDeleteOnly};
}

ArchiveSettingsFields LogArchiveFields(CMasterConfig& config)
{
    return {config.m_bLogArchive,           config.m_nLogArchivePeriod, config.m_strLogArchiveFolder,
            config.m_nLogArchiveDeleteMode, config.m_bLogArchiveDelete, config.m_bLogArchiveDeleteOnly};
}

// The option order is the value order: moving an entry changes which value a text stores.
ArchiveSettingsRows::ArchiveSettingsRows(int deleteAfterId, int deleteWithoutId)
    : m_periodOptions{platform::LoadString(string_id::kDaily), platform::LoadString(string_id::kWeekly),
                      platform::LoadString(string_id::kMonthly)},
      m_deleteOptions{platform::LoadString(string_id::kNo), platform::LoadString(deleteAfterId),
                      platform::LoadString(deleteWithoutId)}
{
}

void ArchiveSettingsRows::Fill(const ArchiveSettingsFields& fields)
{
    m_on = fields.on;
    m_periodText = OptionText(m_periodOptions, fields.period);
    m_deleteText = OptionText(m_deleteOptions, fields.deleteMode);
    m_folder = fields.folder;
}

void ArchiveSettingsRows::Commit(const ArchiveSettingsFields& fields) const
{
    fields.on = m_on;
    // As typed: an empty folder is defaulted by the archiving run.
    fields.folder = m_folder;
    fields.period = OptionIndex(m_periodOptions, m_periodText, ArchiveDaily);
    fields.deleteMode = OptionIndex(m_deleteOptions, m_deleteText, DeleteNever);
    // Both flags follow from the mode: "No" gives 0 and 0, "After" gives 1 and 0, "Without" gives
    // 1 and 1.
    fields.deleteFlag = fields.deleteMode != DeleteNever ? 1 : 0;
    fields.deleteOnly = fields.deleteMode == DeleteWithoutArchiving ? 1 : 0;
}

}  // namespace console
