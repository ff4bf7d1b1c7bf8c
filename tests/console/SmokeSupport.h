// What the console's Xvfb programs share: a check that counts failures, a moment of a real event
// loop so windows are laid out and painted, and a window's screen content saved as a PNG.
#pragma once

#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/evtloop.h>
#include <wx/image.h>
#include <wx/timer.h>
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
