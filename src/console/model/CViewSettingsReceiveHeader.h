// CViewSettingsReceiveHeader: the header-fields page. It edits the configuration's pre-parsed
// header list: the header fields the mail parser reads as recipient headers, each with an
// enabled flag. Row i of the page is entry i of the list, always. The built-in recipient
// headers keep their names and cannot be deleted; the user's own fields can be added, renamed
// and deleted, and these changes reach the configuration at once. Check states reach it on
// the save (CommitSettings); a toggle marks the configuration modified (OnPropertyChanged).
// A name is accepted only when it is a header field name and an XML name (the names are
// attribute names in the configuration file) and no other field has it in any case; a refused
// name gets a message and changes nothing. Main (UI) thread only.
#pragma once

#include <string>
#include <vector>

#include "console/model/CFormViewEx.h"

namespace console {

class Prompt;

// A header field name that can also stand as an XML attribute name: letters, digits, '-', '.'
// and '_', starting with a letter or '_' (no blank, no ':').
bool IsValidHeaderFieldName(const std::string& name);

class CViewSettingsReceiveHeader : public CFormViewEx {
public:
    struct Field {
        std::string name;
        bool checked;
        bool builtIn;
    };

    CViewSettingsReceiveHeader(CMasterConfig& config, Prompt& prompt);

    const std::vector<Field>& Fields() const { return m_fields; }
    // "New": appends an enabled field named kNewFieldName; false (with the duplicate message)
    // while a field of that name exists. The name, with its blanks, is a placeholder to type
    // over: it is no header field name, and the configuration file leaves such a field out
    // (with a log line) until it is renamed.
    bool NewField();
    // "Delete" for row `index` (-1: no row selected): true when a user field was removed.
    bool DeleteField(int index);
    // A name typed into row `index`: true when stored; false, with a message, when refused
    // (a built-in row, an invalid name or one that another row has).
    bool RenameField(int index, const std::string& name);
    // The row's check box as the grid shows it; taken over by CommitSettings.
    void SetChecked(int index, bool checked);
    void CommitSettings() override;

    static constexpr const char* kNewFieldName = "new field name";

protected:
    void Fill() override;

private:
    bool IsRow(int index) const { return index >= 0 && index < static_cast<int>(m_fields.size()); }
    // Whether a row other than `except` has this name, in any case.
    bool IsListed(const std::string& name, int except) const;

    Prompt& m_prompt;
    std::vector<Field> m_fields;
};

}  // namespace console
