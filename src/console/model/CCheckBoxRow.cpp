#include "console/model/CCheckBoxRow.h"

namespace console {

CCheckBoxRow::CCheckBoxRow(std::string text, bool checked, Toggled toggled)
    : m_text(std::move(text)), m_bChecked(checked), m_toggled(std::move(toggled))
{
}

void CCheckBoxRow::ClickName(bool onBox)
{
    if (m_bEnabled && onBox)
        Toggle();
}

void CCheckBoxRow::DoubleClick(bool onBox)
{
    // On the box the first click of the double click has already toggled it.
    if (m_bEnabled && onBox)
        return;
    Toggle();
}

bool CCheckBoxRow::PushChar(char32_t character)
{
    if (character == U' ')
        DoubleClick(false);
    return true;
}

void CCheckBoxRow::Toggle()
{
    m_bChecked = !m_bChecked;
    if (m_toggled)
        m_toggled(*this);
}

}  // namespace console
