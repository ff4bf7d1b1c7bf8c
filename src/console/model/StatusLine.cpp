/*
 * Forwards status text to the wrapped pane while remembering the text and link kind shown, so
 * AddLogTask can append after a blank line.
 */
#include "console/model/StatusLine.h"

namespace console {

void StatusLine::SetLogTask(const std::string& text, bool expand, int logKind)
{
    m_text = text;
    m_logKind = logKind;
    m_pane.SetLogTask(text, expand, logKind);
}

void StatusLine::ForgetShownText()
{
    m_text.clear();
    m_logKind = -1;
}

void StatusLine::AddLogTask(const std::string& text, int logKind)
{
    SetLogTask(m_text.empty() ? text : m_text + "\n\n" + text, true, logKind != -1 ? logKind : m_logKind);
}

}  // namespace console
