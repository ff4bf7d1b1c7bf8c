// The console window's size and the warning for small screens, in device-independent pixels
// (GTK scales by whole factors, so the screen size in DIP is the effective resolution). Pure
// functions; any thread.
#pragma once

#include <string>

namespace console {

inline constexpr const char* kScreenSizeWarning =
    "Effective screen resolution must be at least 800x600. It is recommended that you either increase your screen "
    "resolution setting or reduce your DPI scaling setting.  Continue?";

struct WindowRect {
    int left;
    int top;
    int width;
    int height;
};

// True when the screen is narrower than 800 or not taller than 599.
bool ScreenTooSmall(int screenWidth, int screenHeight);
// 800 x 480 (or the screen where it is smaller), centred.
WindowRect FrameRect(int screenWidth, int screenHeight);

}  // namespace console
