/*
 * Builds the property-grid rows of the console pages and reads their values back. Each maker
 * creates a wx property, sets its help text through WithHelp and returns the raw pointer, which
 * the caller adds to a grid. Number rows are text rows with a validator. It lets only digits be
 * typed, and on commit it needs ParseNumberRow to accept the text within the row's bounds; the
 * bounds are also kept on the row as attributes. CGroupExpansion records which categories are
 * open, by name, and sets them the same way again later.
 */
#include "console/ui/GridRows.h"

#include <wx/propgrid/advprops.h>
#include <wx/textctrl.h>
#include <wx/valtext.h>

#include "console/model/PropertyRows.h"

namespace console {

namespace {

// Attribute names under which NumberRow keeps the row's bounds.
constexpr const char* kMin = "NumberMin";
constexpr const char* kMax = "NumberMax";

// Digits only while typing; on commit the text must be a number in the row's range, so a long
// input or a number past the range is refused instead of stored overflowed.
class NumberValidator : public wxTextValidator {
public:
    NumberValidator(int min, int max) : wxTextValidator(wxFILTER_DIGITS), m_min(min), m_max(max) {}
    // wx works on a clone of the validator; without this override the clone would be a plain
    // wxTextValidator that checks no range.
    wxObject* Clone() const override { return new NumberValidator(*this); }
    bool Validate(wxWindow* /*parent*/) override
    {
        // A commit passes when the editor is not a text control, or when ParseNumberRow gives a
        // value for the text within m_min and m_max.
        const auto* text = wxDynamicCast(GetWindow(), wxTextCtrl);
        return text == nullptr || ParseNumberRow(text->GetValue().utf8_string(), m_min, m_max).has_value();
    }

private:
    int m_min;
    int m_max;
};

wxPGProperty* WithHelp(wxPGProperty* row, const wxString& help)
{
    row->SetHelpString(help);
    return row;
}

}  // namespace

wxPGProperty* TextRow(const wxString& label, const wxString& name, const std::string& value, const wxString& help)
{
    return WithHelp(new wxStringProperty(label, name, wxString::FromUTF8(value)), help);
}

wxPGProperty* YesNoRow(const wxString& label, const wxString& name, int value, const wxString& help)
{
    return WithHelp(new wxBoolProperty(label, name, value != 0), help);
}

wxPGProperty* NumberRow(const wxString& label, const wxString& name, int value, int min, int max, const wxString& help)
{
    // A string property rather than wxIntProperty, showing FormatNumberRow's text, so the
    // validator alone decides what is accepted.
    auto* row = new wxStringProperty(label, name, wxString::FromUTF8(FormatNumberRow(value)));
    row->SetValidator(NumberValidator(min, max));
    row->SetAttribute(kMin, min);
    row->SetAttribute(kMax, max);
    return WithHelp(row, help);
}

wxPGProperty* OptionRow(const wxString& label, const wxString& name, const std::vector<std::string>& options,
                        const std::string& value, bool editable, const wxString& help)
{
    wxArrayString texts;
    for (const std::string& option : options)
        texts.Add(wxString::FromUTF8(option));
    const wxString current = wxString::FromUTF8(value);
    // An editable row also accepts typed text beyond the choices. A fixed row selects the choice
    // equal to value, and a value not among the options leaves wx's default selection.
    if (editable)
        return WithHelp(new wxEditEnumProperty(label, name, texts, wxArrayInt(), current), help);
    auto* row = new wxEnumProperty(label, name, texts);
    if (const int index = texts.Index(current); index != wxNOT_FOUND)
        row->SetChoiceSelection(index);
    return WithHelp(row, help);
}

wxPGProperty* FolderRow(const wxString& label, const wxString& name, const std::string& folder, const wxString& help)
{
    return WithHelp(new wxDirProperty(label, name, wxString::FromUTF8(folder)), help);
}

wxPGProperty* FileRow(const wxString& label, const wxString& name, const std::string& file, const wxString& wildcard,
                      const wxString& help)
{
    auto* row = new wxFileProperty(label, name, wxString::FromUTF8(file));
    row->SetAttribute(wxPG_FILE_WILDCARD, wildcard);
    row->SetAttribute(wxPG_FILE_SHOW_FULL_PATH, true);  // wx shows only the file's name
    return WithHelp(row, help);
}

std::string RowText(const wxPGProperty& row)
{
    // The whole value: what the grid shows may be masked.
    return row.GetValueAsString(wxPG_FULL_VALUE).utf8_string();
}

int RowYesNo(const wxPGProperty& row)
{
    // Gives back the 0/1 form of YesNoRow's input; any nonzero value given there became true, so 5
    // comes back as 1.
    return row.GetValue().GetBool() ? 1 : 0;
}

void CGroupExpansion::Remember(const wxPropertyGridManager& grid)
{
    // Keyed by category name: a later call overwrites entries of the same names and keeps entries
    // for categories no longer in the grid.
    for (auto it = grid.GetGrid()->GetIterator(wxPG_ITERATE_CATEGORIES); !it.AtEnd(); ++it)
        m_expanded[(*it)->GetName()] = (*it)->IsExpanded();
}

// Through the grid itself, as Remember reads it: a manager without pages of its own finds no
// row by name.
void CGroupExpansion::Restore(wxPropertyGridManager& grid) const
{
    wxPropertyGrid& rows = *grid.GetGrid();
    for (const auto& [name, expanded] : m_expanded) {
        // A remembered category that the grid no longer has is skipped.
        if (rows.GetPropertyByName(name) == nullptr)
            continue;
        if (expanded)
            rows.Expand(name);
        else
            rows.Collapse(name);
    }
}

}  // namespace console
