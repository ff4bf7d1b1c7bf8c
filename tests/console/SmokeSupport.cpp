#include "SmokeSupport.h"

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/utils.h>

// Last: Xlib defines macros (None, Bool, Status) that wx's headers must not see.
#include <X11/Xlib.h>

namespace consoletest {

namespace {

using Clock = std::chrono::steady_clock;

// GTK draws a frame every 16 ms or so: three frames without a change mean nothing is on its way.
constexpr auto kQuietFor = std::chrono::milliseconds(50);
constexpr unsigned long kPollMilliseconds = 10;
// Far beyond what laying out and painting a window takes on a machine with three times more work
// than cores; reached only when something keeps the loop busy for good.
constexpr auto kSettleBound = std::chrono::seconds(30);

// Every request this program sent to the X server has been carried out; true when the X server
// sent events it has not handled yet (exposures, sizes, focus, input from the simulator).
bool DisplayHasEvents()
{
    auto* display = static_cast<Display*>(wxGetDisplay());
    if (display == nullptr)
        return false;
    XSync(display, False);
    return XPending(display) > 0;
}

// Handles what is queued now; true when that brought more: events of the X server or of wx. GTK's
// frame clock may tick on every frame for an animation of the theme: its frames (layout and
// drawing) are handled here, but do not count as more.
bool HandleEvents(wxGUIEventLoop& loop, Clock::time_point deadline)
{
    while (loop.Pending() && Clock::now() < deadline)
        (void)loop.Dispatch();
    // What wx's own idle handler does, which a look for pending events takes off GTK's list:
    // CallAfter calls and queued events, then idle (sizes, deferred deletions).
    wxTheApp->ProcessPendingEvents();
    (void)loop.ProcessIdle();
    return DisplayHasEvents() || wxTheApp->HasPendingEvents();
}

// Handles events as the active loop until `done` holds right after a round that handled
// everything queued, or `deadline` passed. `done` learns when a round last brought more. True
// when `done` held.
bool HandleEventsUntil(const std::function<bool(Clock::time_point lastChange)>& done, Clock::time_point deadline)
{
    wxGUIEventLoop loop;
    wxEventLoopActivator active(&loop);
    Clock::time_point lastChange = Clock::now();
    for (;;) {
        const bool changed = HandleEvents(loop, deadline);
        if (changed)
            lastChange = Clock::now();
        if (done(lastChange))
            return true;
        if (Clock::now() >= deadline)
            return false;
        if (!changed)
            wxMilliSleep(kPollMilliseconds);
    }
}

}  // namespace

void Settle(int minimumMilliseconds)
{
    const Clock::time_point start = Clock::now();
    const Clock::time_point minimum = start + std::chrono::milliseconds(minimumMilliseconds);
    const bool rested = HandleEventsUntil(
        [minimum](Clock::time_point lastChange) {
            const Clock::time_point now = Clock::now();
            return now >= minimum && now - lastChange >= kQuietFor;
        },
        start + kSettleBound);
    // A window that lays itself out again at every event it causes keeps the loop busy for good.
    Check(rested, "the windows come to rest: events kept coming for " + std::to_string(kSettleBound.count()) + " s");
}

bool WaitFor(const std::function<bool()>& reached, std::chrono::seconds bound)
{
    (void)HandleEventsUntil([&reached](Clock::time_point) { return reached(); }, Clock::now() + bound);
    return reached();
}

void SendClick(wxWindow& window, const wxPoint& client, int button)
{
    wxUIActionSimulator simulator;
    simulator.MouseMove(window.ClientToScreen(client));
    Settle();
    simulator.MouseClick(button);
}

bool ClickAt(wxWindow& window, const wxPoint& client, const std::function<bool()>& effect)
{
    SendClick(window, client);
    return WaitFor(effect);
}

bool ClickCentre(wxWindow& window, const std::function<bool()>& effect)
{
    return ClickAt(window, CentreOf(window), effect);
}

bool PressKey(int key, const std::function<bool()>& effect, int modifiers)
{
    wxUIActionSimulator().Char(key, modifiers);
    return WaitFor(effect);
}

bool TypeText(const char* text, const std::function<bool()>& effect)
{
    wxUIActionSimulator().Text(text);
    return WaitFor(effect);
}

}  // namespace consoletest
