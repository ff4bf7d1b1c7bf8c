// What the console's Xvfb programs share: a check that counts failures, a moment of a real event
// loop so windows are laid out and painted, a real mouse click, and a window's screen content
// saved as a PNG.
#pragma once

#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/evtloop.h>
#include <wx/image.h>
#include <wx/timer.h>
#include <wx/uiaction.h>
#include <wx/window.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace consoletest {

inline int g_smokeFailures = 0;

inline void Check(bool condition, const std::string& what)
{
    if (!condition) {
        ++g_smokeFailures;
        std::fprintf(stderr, "FAILED: %s\n", what.c_str());
    }
}

// Runs a real event loop for a moment, so the window is laid out and painted.
inline void Settle(int milliseconds = 250)
{
    wxGUIEventLoop loop;
    wxTimer timer;
    timer.Bind(wxEVT_TIMER, [&loop](wxTimerEvent&) { loop.Exit(); });
    timer.StartOnce(milliseconds);
    loop.Run();
}

// A real mouse click at a point of the window's client area.
inline void ClickAt(wxWindow& window, const wxPoint& client)
{
    wxUIActionSimulator simulator;
    simulator.MouseMove(window.ClientToScreen(client));
    Settle(100);
    simulator.MouseClick();
    Settle();
}

inline void ClickCentre(wxWindow& window)
{
    ClickAt(window, wxPoint(window.GetSize().x / 2, window.GetSize().y / 2));
}

// What the screen shows of the window, as a PNG.
inline void Screenshot(wxWindow* window, const std::filesystem::path& file)
{
    window->Raise();
    window->Update();
    Settle();
    const wxSize size = window->GetClientSize();
    wxBitmap bitmap(size);
    {
        wxClientDC client(window);
        wxMemoryDC memory(bitmap);
        memory.Blit(0, 0, size.x, size.y, &client, 0, 0);
    }
    Check(bitmap.ConvertToImage().SaveFile(file.string(), wxBITMAP_TYPE_PNG), "screenshot " + file.string());
}

}  // namespace consoletest
