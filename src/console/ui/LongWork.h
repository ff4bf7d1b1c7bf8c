// LongWork: while a page's command works (archiving now, sending a report), the busy cursor
// and the status bar's gauge show that the console is blocked. Made on the stack around the
// work. Main (UI) thread only.
#pragma once

#include <wx/utils.h>

#include "console/ui/CMainFrame.h"

namespace console {

class LongWork {
public:
    explicit LongWork(CMainFrame& frame) : m_frame(frame) { m_frame.ShowProgress(true); }
    ~LongWork() { m_frame.ShowProgress(false); }
    LongWork(const LongWork&) = delete;
    LongWork& operator=(const LongWork&) = delete;

private:
    wxBusyCursor m_cursor;
    CMainFrame& m_frame;
};

}  // namespace console
