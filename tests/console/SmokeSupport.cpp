#include "SmokeSupport.h"

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/utils.h>

// Last: Xlib defines macros (None, Bool, Status) that wx's headers must not see.
#include <X11/Xlib.h>

namespace consoletest {

namespace {

using Clock = std::chrono::steady_clock;

// GTK draws a frame every 16 ms or so: three frames without an event mean nothing is on its way.
constexpr auto kQuietFor = std::chrono::milliseconds(50);
constexpr unsigned long kPollMilliseconds = 10;
// Far beyond what laying out and painting a window takes on a machine with three times more work
// than cores; reached only when something keeps the loop busy for good.
constexpr auto kSettleBound = std::chrono::seconds(30);

// Every request this program sent to the X server has been carried out; true when the X server
// sent events since the last look (exposures, sizes, focus, input from the simulator).
bool DisplayHasNews()
{
    auto* display = static_cast<Display*>(wxGetDisplay());
    if (display == nullptr)
        return false;
    XSync(display, False);
    return XPending(display) > 0;
}

// Handles what is queued now; true when the display or wx had something new. GTK's frame clock
// may tick on every frame for an animation of the theme: its frames are drawn here, but do not
// count as news.
bool HandleEvents(wxGUIEventLoop& loop, Clock::time_point deadline)
{
    const bool news = DisplayHasNews() || wxTheApp->HasPendingEvents();
    while (loop.Pending() && Clock::now() < deadline)
        (void)loop.Dispatch();
    // What wx's own idle handler does, which a look for pending events takes off GTK's list:
    // CallAfter calls and queued events, then idle (sizes, deferred deletions).
    wxTheApp->ProcessPendingEvents();
    (void)loop.ProcessIdle();
    if (!news)
        wxMilliSleep(kPollMilliseconds);
    return news;
}

// Handles events as the active loop until `done` holds or `deadline` passed. `done` learns when
// events were handled last.
void HandleEventsUntil(const std::function<bool(Clock::time_point lastHandled)>& done, Clock::time_point deadline)
{
    wxGUIEventLoop loop;
    wxEventLoopActivator active(&loop);
    Clock::time_point lastHandled = Clock::now();
    while (!done(lastHandled) && Clock::now() < deadline)
        if (HandleEvents(loop, deadline))
            lastHandled = Clock::now();
}

}  // namespace

void Settle(int minimumMilliseconds)
{
    const Clock::time_point start = Clock::now();
    const Clock::time_point minimum = start + std::chrono::milliseconds(minimumMilliseconds);
    HandleEventsUntil(
        [minimum](Clock::time_point lastHandled) {
            const Clock::time_point now = Clock::now();
            return now >= minimum && now - lastHandled >= kQuietFor;
        },
        start + kSettleBound);
}

bool WaitFor(const std::function<bool()>& reached, std::chrono::seconds bound)
{
    HandleEventsUntil([&reached](Clock::time_point) { return reached(); }, Clock::now() + bound);
    return reached();
}

}  // namespace consoletest
