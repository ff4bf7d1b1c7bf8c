// The regular-expression tester window: a pattern, a text, "Match" and the result ("Success" or
// "Fail", from RegexTesterResult); OK and Cancel close it. Main thread only.
#pragma once

#include <wx/dialog.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "platform/LogLine.h"

namespace console {

class CDlgRegexTester : public wxDialog {
public:
    CDlgRegexTester(wxWindow* parent, LogLineWriter log);

    // "Match": tests the two edits and shows the result.
    void Match();
    void SetTexts(const wxString& pattern, const wxString& text);
    wxString Result() const { return m_result->GetLabel(); }

private:
    LogLineWriter m_log;
    wxTextCtrl* m_pattern;
    wxTextCtrl* m_text;
    wxStaticText* m_result;
};

}  // namespace console
