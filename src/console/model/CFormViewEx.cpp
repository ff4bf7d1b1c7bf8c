/*
 * Runs a page's first fill and turns later property edits into a modified mark on the shared
 * configuration.
 */
#include "console/model/CFormViewEx.h"

#include "config/CMasterConfig.h"

namespace console {

void CFormViewEx::InitialUpdate()
{
    Fill();
    // Set only after Fill returns, so change reactions fired while the controls fill do not count
    // as edits.
    m_bInitialised = true;
}

void CFormViewEx::OnPropertyChanged(const std::string& /*property*/)
{
    MarkModified();
}

void CFormViewEx::MarkModified()
{
    if (m_bInitialised)
        m_config.m_bModified = 1;
}

}  // namespace console
