/*
 * Tracks a masked password row's edit session: an edit replaces the stored password only when text
 * was typed and differs from it.
 */
#include "console/model/CPasswordRow.h"

#include "console/model/PropertyRows.h"

namespace console {

std::string CPasswordRow::Display() const
{
    return MaskPassword(m_password);
}

std::string CPasswordRow::BeginEdit()
{
    m_bEditing = true;
    m_bTyped = false;
    m_typed.clear();
    // The editor always starts empty; the stored password is never handed to it.
    return {};
}

void CPasswordRow::Typed(std::string text)
{
    // Text arriving outside an edit is dropped.
    if (!m_bEditing)
        return;
    m_typed = std::move(text);
    m_bTyped = true;
}

bool CPasswordRow::EndEdit()
{
    const bool wasEditing = m_bEditing;
    m_bEditing = false;
    // An edit ended without typing, or with the same password typed again, reports no change.
    if (!wasEditing || !m_bTyped || m_typed == m_password)
        return false;
    m_password = std::move(m_typed);
    return true;
}

}  // namespace console
