/*
 * Decides whether the small-screen warning is due, and centres the console frame, shrunk to the
 * screen wherever the screen is smaller than 800 by 480.
 */
#include "console/model/ScreenSize.h"

#include <algorithm>

namespace console {

bool ScreenTooSmall(int screenWidth, int screenHeight)
{
    return screenWidth < 800 || screenHeight <= 599;
}

WindowRect FrameRect(int screenWidth, int screenHeight)
{
    const int width = std::min(screenWidth, 800);
    const int height = std::min(screenHeight, 480);
    return {(screenWidth - width) / 2, (screenHeight - height) / 2, width, height};
}

}  // namespace console
