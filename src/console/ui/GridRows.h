// The ordinary rows of the settings grids, built one way on every page: text, Yes/No, number
// (digits only, checked against its range when committed), option list with or without typing,
// folder and file rows, and groups whose expansion the page keeps across rebuilds of its grid.
// Main (UI) thread only.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <wx/propgrid/manager.h>
#include <wx/propgrid/props.h>

namespace console {

wxPGProperty* TextRow(const wxString& label, const wxString& name, const std::string& value, const wxString& help);
wxPGProperty* YesNoRow(const wxString& label, const wxString& name, int value, const wxString& help);
wxPGProperty* NumberRow(const wxString& label, const wxString& name, int value, int min, int max, const wxString& help);
// `editable`: a typed text is accepted besides the listed ones.
wxPGProperty* OptionRow(const wxString& label, const wxString& name, const std::vector<std::string>& options,
                        const std::string& value, bool editable, const wxString& help);
wxPGProperty* FolderRow(const wxString& label, const wxString& name, const std::string& folder, const wxString& help);
// Shows the file's full path.
wxPGProperty* FileRow(const wxString& label, const wxString& name, const std::string& file, const wxString& wildcard,
                      const wxString& help);

// What a page stores from a row: its whole text (never the masked one the grid shows), 0/1 of a
// Yes/No row.
std::string RowText(const wxPGProperty& row);
int RowYesNo(const wxPGProperty& row);

// The expansion of a page's group rows by name, read before the grid is cleared and applied
// after it was built again.
class CGroupExpansion {
public:
    void Remember(const wxPropertyGridManager& grid);
    void Restore(wxPropertyGridManager& grid) const;

private:
    std::map<wxString, bool> m_expanded;
};

}  // namespace console
