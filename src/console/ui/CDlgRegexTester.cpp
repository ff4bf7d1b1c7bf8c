/*
 * Lays out the tester's two edits, the Match button and the result label. On Match it hands both
 * texts as UTF-8, with the log writer, to RegexTesterResult and shows its answer.
 */
#include "console/ui/CDlgRegexTester.h"

#include <wx/button.h>
#include <wx/sizer.h>

#include "console/model/RegexTester.h"

namespace console {

CDlgRegexTester::CDlgRegexTester(wxWindow* parent, LogLineWriter log)
    : wxDialog(parent, wxID_ANY, "Regular Expression Tester"), m_log(std::move(log))
{
    const wxSize edit = FromDIP(wxSize(320, -1));
    m_pattern = new wxTextCtrl(this, wxID_ANY, "", wxDefaultPosition, edit);
    m_text = new wxTextCtrl(this, wxID_ANY, "", wxDefaultPosition, edit);
    m_result = new wxStaticText(this, wxID_ANY, "Static");
    auto* match = new wxButton(this, wxID_ANY, "Match");
    match->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Match(); });

    // Two columns: the pattern beside an empty cell, the text beside Match, then the result label;
    // only the edit column grows.
    auto* grid = new wxFlexGridSizer(2, FromDIP(wxSize(8, 8)));
    grid->AddGrowableCol(0);
    grid->Add(m_pattern, 1, wxEXPAND);
    grid->AddSpacer(0);
    grid->Add(m_text, 1, wxEXPAND);
    grid->Add(match);
    grid->Add(m_result);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(grid, 1, wxEXPAND | wxALL, FromDIP(10));
    column->Add(CreateButtonSizer(wxOK | wxCANCEL), 0, wxALL | wxALIGN_RIGHT, FromDIP(8));
    SetSizerAndFit(column);
    CentreOnScreen();
}

void CDlgRegexTester::SetTexts(const wxString& pattern, const wxString& text)
{
    // ChangeValue fills the edits without text events; the result label stays as it was until
    // Match runs.
    m_pattern->ChangeValue(pattern);
    m_text->ChangeValue(text);
}

void CDlgRegexTester::Match()
{
    const std::string result = RegexTesterResult(m_pattern->GetValue().utf8_string(), m_text->GetValue().utf8_string(), m_log);
    m_result->SetLabel(wxString::FromUTF8(result));
}

}  // namespace console
