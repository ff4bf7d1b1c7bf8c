// What the console's Xvfb programs share: a check that counts failures, waits for the display
// to settle or for a state to be reached (never for a fixed time, so a busy machine makes them
// slower, not red), real clicks and keys that wait for what they cause, and a window's or the
// screen's content saved as a PNG.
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

// The middle of the window, in its client space.
inline wxPoint CentreOf(const wxWindow& window)
{
    return wxPoint(window.GetSize().x / 2, window.GetSize().y / 2);
}

// A real mouse click of `button` at a point of the window's client area, sent without waiting for
// what it causes: for a click whose effect comes inside a loop of its own (a menu's, a modal
// dialog's), where the caller waits for it.
void SendClick(wxWindow& window, const wxPoint& client, int button = wxMOUSE_BTN_LEFT);

// Real input and what it causes: each sends its input, then handles events until `effect` holds
// (bounded as WaitFor) and answers `effect` then. Handling events until they rest once is not
// enough: the X server may turn the input into events only after that. Where the input should
// change nothing, `effect` is its arrival (see Heard).
[[nodiscard]] bool ClickAt(wxWindow& window, const wxPoint& client, const std::function<bool()>& effect);
[[nodiscard]] bool ClickCentre(wxWindow& window, const std::function<bool()>& effect);
[[nodiscard]] bool PressKey(int key, const std::function<bool()>& effect, int modifiers = wxMOD_NONE);
[[nodiscard]] bool TypeText(const char* text, const std::function<bool()>& effect);

// Whether an event of `type` has reached the window since this was made; the window's own
// handlers get it as before. Passed as std::cref(heard), the effect of input that should change
// nothing: the check after it then sees the state after the input, not before it.
template <class Event>
class Heard {
public:
    Heard(wxWindow& window, const wxEventTypeTag<Event>& type) : m_window(window), m_type(type)
    {
        m_window.Bind(m_type, &Heard::Note, this);
    }
    ~Heard() { m_window.Unbind(m_type, &Heard::Note, this); }
    Heard(const Heard&) = delete;
    Heard& operator=(const Heard&) = delete;

    bool operator()() const { return m_heard; }

private:
    void Note(Event& event)
    {
        m_heard = true;
        event.Skip();
    }

    wxWindow& m_window;
    wxEventTypeTag<Event> m_type;
    bool m_heard = false;
};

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
