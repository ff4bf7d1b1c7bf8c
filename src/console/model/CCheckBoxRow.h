// CCheckBoxRow: the decisions of a grid row with a check box in its name column and an
// editable text as value (the header-fields page). A click on the box toggles it when the row
// is enabled; the double click that follows such a click does nothing more, a double click
// elsewhere on the row toggles; the space key toggles, and no typed character opens the text
// editor. Every toggle is reported through the callback, so the page marks the configuration
// modified and the change is not lost at closing. Main (UI) thread only.
#pragma once

#include <functional>
#include <string>

namespace console {

class CCheckBoxRow {
public:
    using Toggled = std::function<void(const CCheckBoxRow&)>;
    CCheckBoxRow(std::string text, bool checked, Toggled toggled);

    // A single click on the name column; `onBox` whether it hit the check box.
    void ClickName(bool onBox);
    // A double click on the row; `onBox` whether it hit the check box.
    void DoubleClick(bool onBox);
    // A character typed on the row (not in its text editor). Answers true: it is consumed.
    bool PushChar(char32_t character);

    bool IsChecked() const { return m_bChecked; }
    void SetEnabled(bool enabled) { m_bEnabled = enabled; }
    bool IsEnabled() const { return m_bEnabled; }
    const std::string& Text() const { return m_text; }
    void SetText(std::string text) { m_text = std::move(text); }

private:
    void Toggle();

    std::string m_text;
    bool m_bChecked;
    bool m_bEnabled = true;
    Toggled m_toggled;
};

}  // namespace console
