/*
 * Builds the four archiving rows of a settings grid from an ArchiveSettingsRows model and copies
 * an edited row's value back into it. Both directions use the same row names, so a row finds its
 * model setter by name alone.
 */
#include "console/ui/ArchiveGridRows.h"

#include "console/ui/GridRows.h"
#include "console/ui/WxText.h"

namespace console {

namespace {

// Row names, unique within a page's grid; no ".", which the grid reads as a path to a sub-row.
constexpr const char* kOnRow = "archiveOn";
constexpr const char* kPeriodRow = "archivePeriod";
constexpr const char* kDeleteRow = "archiveDelete";
constexpr const char* kFolderRow = "archiveFolder";

}  // namespace

void AppendArchiveRows(wxPropertyGridManager& grid, wxPGProperty* group, const ArchiveSettingsRows& rows,
                       const ArchiveRowTexts& texts)
{
    // A null group puts the rows at the grid's top level instead of under a category row.
    const auto append = [&grid, group](wxPGProperty* row) {
        if (group != nullptr)
            grid.AppendIn(group, row);
        else
            grid.Append(row);
    };
    append(YesNoRow(WxText(texts.on), kOnRow, rows.On(), WxText(texts.onHelp)));
    append(OptionRow(WxText(texts.period), kPeriodRow, rows.PeriodOptions(), rows.PeriodText(), false,
                     WxText(texts.periodHelp)));
    append(OptionRow(WxText(texts.deleteMode), kDeleteRow, rows.DeleteOptions(), rows.DeleteText(), false,
                     WxText(texts.deleteHelp)));
    append(FolderRow(WxText(texts.folder), kFolderRow, rows.Folder(), WxText(texts.folderHelp)));
}

bool ApplyArchiveRow(const wxPGProperty& row, ArchiveSettingsRows& rows)
{
    const wxString& name = row.GetName();
    // Compared with the same constants the rows were appended under, so a name only needs changing
    // in one place.
    if (name == kOnRow)
        rows.SetOn(RowYesNo(row));
    else if (name == kPeriodRow)
        rows.SetPeriodText(RowText(row));
    else if (name == kDeleteRow)
        rows.SetDeleteText(RowText(row));
    else if (name == kFolderRow)
        rows.SetFolder(RowText(row));
    else
        return false;
    // A name that matched none of the four rows returned false above, leaving the model untouched.
    return true;
}

}  // namespace console
