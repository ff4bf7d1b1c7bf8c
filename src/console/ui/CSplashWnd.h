// The start-up splash: a small borderless window with the product name and one status line,
// shown while the console builds its frame and pages. Main thread only.
#pragma once

#include <string>

#include <wx/frame.h>
#include <wx/stattext.h>

namespace console {

class CSplashWnd : public wxFrame {
public:
    CSplashWnd();
    // An unchanged text does nothing; a new one is painted at once.
    void SetSplashText(const std::string& text);

private:
    wxStaticText* m_status;
};

}  // namespace console
