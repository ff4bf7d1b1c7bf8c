// StatusLine: the tasks pane's status text as the console's models set it, passed on to the
// pane. It remembers the text it shows, so that a piece of work with several things to say (a
// save: what a page said of its own values, then a registry store it cannot write) shows them
// one below the other instead of the last over the others. Main (UI) thread only.
#pragma once

#include <string>

#include "console/model/ConsoleServices.h"

namespace console {

class StatusLine : public StatusPane {
public:
    explicit StatusLine(StatusPane& pane) : m_pane(pane) {}

    void SetLogTask(const std::string& text, bool expand, int logKind) override;
    // A new piece of work begins: what is shown now belongs to an earlier one, so the next
    // AddLogTask shows its text alone.
    void ForgetShownText();
    // Shows `text` below the text shown since ForgetShownText, or alone; `logKind` -1 keeps
    // the link shown.
    void AddLogTask(const std::string& text, int logKind);

private:
    StatusPane& m_pane;
    std::string m_text;
    int m_logKind = -1;
};

}  // namespace console
