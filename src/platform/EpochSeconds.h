// Whole seconds since 1970, as files keep a moment, to the clock's time point. Like every time
// the clock header hands out, a moment beyond the time point's range (1677 to 2262) is that
// end, never a value wrapped round into the other half of the calendar. Pure; any thread.
#pragma once

#include "platform/Clock.h"

namespace platform {

TimePoint TimeOfSeconds(long long seconds);

}  // namespace platform
