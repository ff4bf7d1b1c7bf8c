/*
 * Keeps m_fields row for row equal to the configuration's pre-parsed list: Fill copies it, and
 * NewField, DeleteField and RenameField change both vectors together so the same index names the
 * same header. Check states change only m_fields through SetChecked until CommitSettings copies
 * them into each entry's enabled flag. Names are compared without regard to case by IsListed, and
 * a refused name leaves both vectors untouched.
 */
#include "console/model/CViewSettingsReceiveHeader.h"

#include <algorithm>

#include "config/CMasterConfig.h"
#include "config/XmlDocument.h"
#include "console/model/ConsoleServices.h"
#include "console/model/PageText.h"
#include "platform/StringIds.h"
#include "util/Text.h"

namespace console {

namespace {

// RFC 5322 field names: printable US-ASCII except ':'.
bool IsFieldNameChar(char c)
{
    // The range 33 to 126 leaves out the blank and all control characters.
    return c >= 33 && c <= 126 && c != ':';
}

}  // namespace

bool IsValidHeaderFieldName(const std::string& name)
{
    // The XML name check is applied as well, since the names also appear in the configuration
    // file.
    return !name.empty() && std::all_of(name.begin(), name.end(), IsFieldNameChar) && config::IsValidXmlName(name);
}

CViewSettingsReceiveHeader::CViewSettingsReceiveHeader(CMasterConfig& config, Prompt& prompt)
    : CFormViewEx(config), m_prompt(prompt)
{
}

void CViewSettingsReceiveHeader::Fill()
{
    m_fields.clear();
    for (const CustomPreparsed& entry : Config().m_preparsed)
        m_fields.push_back({entry.header, entry.enabled != 0, entry.isRecipientHeader != 0});
}

bool CViewSettingsReceiveHeader::IsListed(const std::string& name, int except) const
{
    // An except of -1 matches no row, so every row is compared.
    for (int index = 0; index < static_cast<int>(m_fields.size()); ++index)
        if (index != except && util::EqualsNoCase(m_fields[static_cast<std::size_t>(index)].name, name))
            return true;
    return false;
}

bool CViewSettingsReceiveHeader::NewField()
{
    // The page's own check runs first, so the configuration is not touched when a row already has
    // the placeholder name; a refusal by AddPreparsedHeader (0) gets the same message.
    if (IsListed(kNewFieldName, -1) || Config().AddPreparsedHeader({1, kNewFieldName, 0}) == 0) {
        m_prompt.Show(PageText(string_id::kListedName, {kNewFieldName}), PromptIcon::Exclamation);
        return false;
    }
    m_fields.push_back({kNewFieldName, true, false});
    MarkModified();
    return true;
}

bool CViewSettingsReceiveHeader::DeleteField(int index)
{
    // The index must also exist in the configuration list, and the same index is erased from both
    // vectors so they stay aligned; -1 gives false.
    const bool removable = IsRow(index) && !m_fields[static_cast<std::size_t>(index)].builtIn &&
                           index < static_cast<int>(Config().m_preparsed.size());
    if (removable) {
        m_fields.erase(m_fields.begin() + index);
        Config().m_preparsed.erase(Config().m_preparsed.begin() + index);
    }
    MarkModified();
    return removable;
}

bool CViewSettingsReceiveHeader::RenameField(int index, const std::string& name)
{
    if (!IsRow(index) || index >= static_cast<int>(Config().m_preparsed.size()))
        return false;
    Field& field = m_fields[static_cast<std::size_t>(index)];
    if (field.builtIn)
        return false;  // the grid shows built-in names read-only
    // Retyping the current name succeeds without checks or a message.
    if (name == field.name)
        return true;
    if (!IsValidHeaderFieldName(name)) {
        m_prompt.Show(PageText(string_id::kInvalidName, {name}), PromptIcon::Exclamation);
        return false;
    }
    if (IsListed(name, index)) {
        m_prompt.Show(PageText(string_id::kListedName, {name}), PromptIcon::Exclamation);
        return false;
    }
    field.name = name;
    Config().m_preparsed[static_cast<std::size_t>(index)].header = name;
    MarkModified();
    return true;
}

void CViewSettingsReceiveHeader::SetChecked(int index, bool checked)
{
    if (IsRow(index))
        m_fields[static_cast<std::size_t>(index)].checked = checked;
}

void CViewSettingsReceiveHeader::CommitSettings()
{
    std::vector<CustomPreparsed>& entries = Config().m_preparsed;
    // Only indices present in both vectors are copied, so a length difference never reads or
    // writes past either.
    for (std::size_t index = 0; index < entries.size() && index < m_fields.size(); ++index)
        entries[index].enabled = m_fields[index].checked ? 1 : 0;
}

}  // namespace console
