// The self-closing message box: an information box whose caption counts the seconds down
// (CDelayMessageBox2) and which closes itself at zero; OK closes it earlier. Main thread only.
#pragma once

#include <string>

#include <wx/dialog.h>
#include <wx/timer.h>

#include "console/model/CDelayMessageBox2.h"

namespace console {

class CDelayMessageBoxDialog : public wxDialog {
public:
    CDelayMessageBoxDialog(wxWindow* parent, const std::string& text, const std::string& captionPrefix);
    // The number of timer ticks so far (for tests).
    int Ticks() const { return m_ticks; }

private:
    void OnTimer(wxTimerEvent& event);

    CDelayMessageBox2 m_countdown;
    wxTimer m_timer;
    int m_ticks = 0;
};

}  // namespace console
