// CPasswordRow: the value of a masked password row (account, SMTP server and database
// passwords). Editing starts with an empty editor, so the user types the whole password anew;
// but leaving the editor without typing keeps the stored password, so a click into the row
// never empties an account's password at the next commit. Typing and then clearing the editor
// does store an empty password. Main (UI) thread only.
#pragma once

#include <string>

namespace console {

class CPasswordRow {
public:
    explicit CPasswordRow(std::string password) : m_password(std::move(password)) {}

    // The row's shown value: one "*" per character.
    std::string Display() const;
    // The text the in-place editor starts with.
    std::string BeginEdit();
    // The editor's text changed through typing.
    void Typed(std::string text);
    // Editing ended; answers whether the password changed (the page is then told).
    bool EndEdit();

    const std::string& Password() const { return m_password; }

private:
    std::string m_password;
    std::string m_typed;
    bool m_bEditing = false;
    bool m_bTyped = false;
};

}  // namespace console
