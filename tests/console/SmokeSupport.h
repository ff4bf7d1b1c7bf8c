// What the console's Xvfb programs share: a check that counts failures, waits for the display
// to settle or for a state to be reached (never for a fixed time, so a busy machine makes them
// slower, not red), a real mouse click, and a window's or the screen's content saved as a PNG.
#pragma once

#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/image.h>
#include <wx/uiaction.h>
#include <wx/window.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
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

// Handles the display's and wx's events until nothing is left to handle and nothing new came
// for a few frames: the windows are laid out and painted. `minimumMilliseconds` makes it last at
// least that long (two clicks that must not count as a double click). It runs no timer of its
// own, so a dialog that opens and closes inside it ends nothing else.
void Settle(int minimumMilliseconds = 0);

// Handles events until `reached` holds; gives up after `bound`. The answer of `reached` then.
bool WaitFor(const std::function<bool()>& reached, std::chrono::seconds bound = std::chrono::seconds(60));

// A real mouse click at a point of the window's client area.
inline void ClickAt(wxWindow& window, const wxPoint& client)
{
    wxUIActionSimulator simulator;
    simulator.MouseMove(window.ClientToScreen(client));
    Settle();
    simulator.MouseClick();
    Settle();
}

inline void ClickCentre(wxWindow& window)
{
    ClickAt(window, wxPoint(window.GetSize().x / 2, window.GetSize().y / 2));
}

// Copies the `size` pixels of `source` from its top left corner into a PNG file.
inline void SavePng(wxDC& source, wxSize size, const std::filesystem::path& file)
{
    wxBitmap bitmap(size);
    {
        wxMemoryDC memory(bitmap);
        memory.Blit(0, 0, size.x, size.y, &source, 0, 0);
    }
    Check(bitmap.ConvertToImage().SaveFile(file.string(), wxBITMAP_TYPE_PNG), "screenshot " + file.string());
}

// What the screen shows of the window, as a PNG.
inline void Screenshot(wxWindow* window, const std::filesystem::path& file)
{
    window->Raise();
    window->Update();
    Settle();
    wxClientDC client(window);
    SavePng(client, window->GetClientSize(), file);
}

// The whole screen as a PNG: a window with the message box the console opened over it.
inline void ScreenshotScreen(const std::filesystem::path& file)
{
    wxScreenDC screen;
    SavePng(screen, screen.GetSize(), file);
}

}  // namespace consoletest
